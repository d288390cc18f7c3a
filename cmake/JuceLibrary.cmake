# JUCE's modules compiled once into one static library, `juce_lib`, that the application
# and every JUCE test binary link: adding a test never recompiles JUCE.

find_package(PkgConfig REQUIRED)
# Debian's JUCE has its bundled codecs and image libraries stripped and expects the system's.
pkg_check_modules(JUCE_CODECS REQUIRED IMPORTED_TARGET flac vorbis vorbisfile vorbisenc ogg libpng libjpeg zlib)

add_library(juce_lib STATIC)
target_link_libraries(juce_lib
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_basics
        juce::juce_gui_extra
        juce::juce_gui_basics
        juce::juce_graphics
        juce::juce_data_structures
        juce::juce_events
        juce::juce_core
        # Its Debug flags (-g -O0) would override the build's own: the test command's sanitized
        # build keeps line tables only (-g1), which compiles JUCE faster.
        $<$<NOT:$<CONFIG:Debug>>:juce::juce_recommended_config_flags>
    PUBLIC
        PkgConfig::JUCE_CODECS)

target_compile_definitions(juce_lib
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_ALSA=1
        JUCE_JACK=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        JUCE_APPLICATION_NAME_STRING="Vemtosynth"
        JUCE_JACK_CLIENT_NAME="Vemtosynth"
        JUCE_APPLICATION_VERSION_STRING="${PROJECT_VERSION}")

# Users of juce_lib see the modules' include paths and definitions, but not their sources.
target_include_directories(juce_lib SYSTEM INTERFACE
    $<TARGET_PROPERTY:juce_lib,INCLUDE_DIRECTORIES>)
target_compile_definitions(juce_lib INTERFACE
    $<TARGET_PROPERTY:juce_lib,COMPILE_DEFINITIONS>)
set_target_properties(juce_lib PROPERTIES
    INTERPROCEDURAL_OPTIMIZATION OFF)
