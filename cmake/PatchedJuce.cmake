# JUCE's modules are compiled from a copy in the build tree with the fixes of cmake/juce-patches
# applied, so the installed modules stay untouched. The copy is made afresh whenever a patch,
# any installed module file or their location change. cmake/juce-patches/README.md says what
# each patch mends, which test fails without it and how to carry it to another JUCE.

# The JUCE release the patches are written for: the installed package must be this one.
set(JUCE_PATCHED_VERSION 7.0.5)

set(JUCE_INSTALLED_MODULES_DIR /usr/share/juce/modules CACHE PATH "The installed JUCE modules the copy is made from")
# Leaving a patch out shows which tests fail without it (cmake/juce-patches/README.md).
set(JUCE_PATCHES_LEFT_OUT "" CACHE STRING "Names of patches in cmake/juce-patches (without .patch) not applied to the copy")
find_file(JUCE_INSTALLED_CONFIG JUCEConfig.cmake
          PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/cmake/JUCE-${JUCE_PATCHED_VERSION}
                /usr/lib/cmake/JUCE-${JUCE_PATCHED_VERSION}
          NO_DEFAULT_PATH REQUIRED)
find_program(PATCH_PROGRAM patch REQUIRED)

file(GLOB juce_patches CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/juce-patches/*.patch)
list(SORT juce_patches)
# Editing a patch configures again, so that the copy is made afresh from the edited patch.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${juce_patches})
foreach(juce_patch ${juce_patches})
    get_filename_component(juce_patch_name ${juce_patch} NAME_WE)
    if(juce_patch_name IN_LIST JUCE_PATCHES_LEFT_OUT)
        message(WARNING "JUCE is built without ${juce_patch_name}: a build for finding the tests that need it")
        list(REMOVE_ITEM juce_patches ${juce_patch})
    endif()
endforeach()

set(juce_copy_root ${CMAKE_BINARY_DIR}/juce)
set(juce_copy_modules ${juce_copy_root}/modules)
set(juce_patch_log ${juce_copy_root}/patch.log)

# The key of the copy: the installed tree (every file's name, size and modification time, so
# that an upgrade or an edit of any module file counts, without reading the 1800-odd files)
# and every patch applied, by content.
file(GLOB_RECURSE juce_installed_files LIST_DIRECTORIES false RELATIVE ${JUCE_INSTALLED_MODULES_DIR}
     ${JUCE_INSTALLED_MODULES_DIR}/*)
list(SORT juce_installed_files)
set(juce_copy_key "${JUCE_INSTALLED_MODULES_DIR}")
foreach(juce_file ${juce_installed_files})
    file(SIZE ${JUCE_INSTALLED_MODULES_DIR}/${juce_file} juce_file_size)
    file(TIMESTAMP ${JUCE_INSTALLED_MODULES_DIR}/${juce_file} juce_file_time "%s" UTC)
    string(APPEND juce_copy_key ";${juce_file} ${juce_file_size} ${juce_file_time}")
endforeach()
foreach(juce_patch ${juce_patches})
    file(SHA256 ${juce_patch} juce_patch_hash)
    string(APPEND juce_copy_key ";${juce_patch_hash}")
endforeach()
string(SHA256 juce_copy_key "${juce_copy_key}")
# A package upgrade rewrites the module headers: configuring again then checks the whole key.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${JUCE_INSTALLED_MODULES_DIR}/juce_core/juce_core.h)

set(juce_copy_stamp ${juce_copy_root}/patched.stamp)
set(juce_copy_current "")
if(EXISTS ${juce_copy_stamp})
    file(READ ${juce_copy_stamp} juce_copy_current)
endif()
if(NOT juce_copy_current STREQUAL juce_copy_key)
    message(STATUS "Copying JUCE's modules to ${juce_copy_modules} and patching them (log: ${juce_patch_log})")
    file(REMOVE_RECURSE ${juce_copy_root})
    file(COPY ${JUCE_INSTALLED_MODULES_DIR}/ DESTINATION ${juce_copy_modules})
    file(WRITE ${juce_patch_log} "")
    foreach(juce_patch ${juce_patches})
        # --fuzz=0: every hunk must find all its context lines, so that a patch written for one
        # JUCE never lands by part of its context in another.
        execute_process(COMMAND ${PATCH_PROGRAM} --batch --forward --fuzz=0 --strip=1 --directory=${juce_copy_modules}
                                --input=${juce_patch}
                        RESULT_VARIABLE juce_patch_result
                        OUTPUT_VARIABLE juce_patch_output
                        ERROR_VARIABLE juce_patch_output)
        file(APPEND ${juce_patch_log} "${juce_patch}:\n${juce_patch_output}\n")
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

find_package(JUCE ${JUCE_PATCHED_VERSION} EXACT CONFIG REQUIRED PATHS ${juce_copy_root}/cmake NO_DEFAULT_PATH)
