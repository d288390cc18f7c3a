# JUCE's modules are compiled from a copy in the build tree with the fixes of cmake/juce-patches
# applied, so the installed modules stay untouched. The copy is made afresh whenever a patch,
# the installed modules or their location change.

set(JUCE_INSTALLED_MODULES_DIR /usr/share/juce/modules CACHE PATH "The installed JUCE modules the copy is made from")
find_file(JUCE_INSTALLED_CONFIG JUCEConfig.cmake
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-7.0.5 /usr/lib/cmake/JUCE-7.0.5
          NO_DEFAULT_PATH REQUIRED)
find_program(PATCH_PROGRAM patch REQUIRED)

file(GLOB juce_patches CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/juce-patches/*.patch)
list(SORT juce_patches)
# Editing a patch configures again, so that the copy is made afresh from the edited patch.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${juce_patches})

set(juce_copy_root ${CMAKE_BINARY_DIR}/juce)
set(juce_copy_modules ${juce_copy_root}/modules)
# The module header that carries JUCE's version stands for the installed package.
file(SHA256 ${JUCE_INSTALLED_MODULES_DIR}/juce_core/juce_core.h juce_installed_hash)
set(juce_copy_key "${JUCE_INSTALLED_MODULES_DIR};${juce_installed_hash}")
foreach(juce_patch ${juce_patches})
    file(SHA256 ${juce_patch} juce_patch_hash)
    string(APPEND juce_copy_key ";${juce_patch_hash}")
endforeach()
string(SHA256 juce_copy_key "${juce_copy_key}")

set(juce_copy_stamp ${juce_copy_root}/patched.stamp)
set(juce_copy_current "")
if(EXISTS ${juce_copy_stamp})
    file(READ ${juce_copy_stamp} juce_copy_current)
endif()
if(NOT juce_copy_current STREQUAL juce_copy_key)
    message(STATUS "Copying JUCE's modules to ${juce_copy_modules} and patching them")
    file(REMOVE_RECURSE ${juce_copy_root})
    file(COPY ${JUCE_INSTALLED_MODULES_DIR}/ DESTINATION ${juce_copy_modules})
    foreach(juce_patch ${juce_patches})
        execute_process(COMMAND ${PATCH_PROGRAM} --batch --forward --strip=1 --directory=${juce_copy_modules}
                                --input=${juce_patch}
                        RESULT_VARIABLE juce_patch_result
                        OUTPUT_VARIABLE juce_patch_output
                        ERROR_VARIABLE juce_patch_output)
        if(NOT juce_patch_result EQUAL 0)
            message(FATAL_ERROR "${juce_patch} does not apply to ${JUCE_INSTALLED_MODULES_DIR}:\n${juce_patch_output}")
        endif()
    endforeach()
    file(WRITE ${juce_copy_stamp} "${juce_copy_key}")
endif()

# The installed package's configuration, pointed at the copy: the same targets and helpers,
# built from the patched sources.
get_filename_component(juce_installed_cmake_dir ${JUCE_INSTALLED_CONFIG} DIRECTORY)
file(READ ${JUCE_INSTALLED_CONFIG} juce_config)
string(REPLACE "\${CMAKE_CURRENT_LIST_DIR}" "${juce_installed_cmake_dir}" juce_config "${juce_config}")
string(REPLACE "${JUCE_INSTALLED_MODULES_DIR}" "${juce_copy_modules}" juce_config "${juce_config}")
file(WRITE ${juce_copy_root}/cmake/JUCEConfig.cmake "${juce_config}")
configure_file(${juce_installed_cmake_dir}/JUCEConfigVersion.cmake ${juce_copy_root}/cmake/JUCEConfigVersion.cmake COPYONLY)

find_package(JUCE 7.0.5 EXACT CONFIG REQUIRED PATHS ${juce_copy_root}/cmake NO_DEFAULT_PATH)
