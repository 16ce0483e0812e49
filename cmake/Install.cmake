# `cmake --install` puts native_skrim and, when it is built, the reference skrim in the bin folder
# of the prefix. The build tree's native_skrim runs the build tree's skrim, so with SKRIM_EXE left
# at its default a second copy of the program is built for installing, bound to the installed
# reference skrim.
if(TARGET skrim)
    install(TARGETS skrim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(SKRIM_EXE STREQUAL NATIVE_SKRIM_REFERENCE_SKRIM)
    set(NATIVE_SKRIM_INSTALLED_SKRIM "${CMAKE_INSTALL_FULL_BINDIR}/skrim")
    add_native_skrim_program(native_skrim_installed "${NATIVE_SKRIM_INSTALLED_SKRIM}")
    install(PROGRAMS $<TARGET_FILE:native_skrim_installed>
            DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME native_skrim)
else()
    set(NATIVE_SKRIM_INSTALLED_SKRIM "${SKRIM_EXE}")
    install(TARGETS native_skrim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
message(STATUS "Installed native_skrim runs ${NATIVE_SKRIM_INSTALLED_SKRIM}")

# The installed programs, checked as installed (`ctest -L install`): the suite passes each of its
# tests against the installed skrim, and runs that one, not the build tree's. The checks install
# into the prefix, so they exist only when it lies inside the build tree (the release preset's).
cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${CMAKE_INSTALL_PREFIX}" NORMALIZE prefix_in_build_tree)
if(TARGET native_skrim_installed AND prefix_in_build_tree)
    set(check ${CMAKE_COMMAND} -D PREFIX=${CMAKE_INSTALL_PREFIX}
        -D PROGRAM=${CMAKE_INSTALL_FULL_BINDIR}/native_skrim${CMAKE_EXECUTABLE_SUFFIX}
        -D SKRIM=${NATIVE_SKRIM_INSTALLED_SKRIM})
    add_test(NAME installed/install
             COMMAND ${CMAKE_COMMAND} -D BUILD_DIR=${CMAKE_BINARY_DIR} -D PREFIX=${CMAKE_INSTALL_PREFIX}
                 -P ${CMAKE_CURRENT_LIST_DIR}/checks/FreshInstall.cmake)
    add_test(NAME installed/suite_passes
             COMMAND ${check} -D CHECK=suite_passes
                 -P ${CMAKE_CURRENT_LIST_DIR}/checks/InstalledSuite.cmake)
    add_test(NAME installed/suite_runs_installed_skrim
             COMMAND ${check} -D CHECK=runs_installed_skrim
                 -P ${CMAKE_CURRENT_LIST_DIR}/checks/InstalledSuite.cmake)
    set_tests_properties(installed/install PROPERTIES
        LABELS install TIMEOUT 120 ${NATIVE_SKRIM_TEST_PROPERTIES})
    set_property(TEST installed/install APPEND PROPERTY FIXTURES_SETUP installed)
    # The second one swaps the installed skrim for a while.
    set_tests_properties(installed/suite_passes installed/suite_runs_installed_skrim PROPERTIES
        LABELS install TIMEOUT 300 RESOURCE_LOCK installed_skrim ${NATIVE_SKRIM_TEST_PROPERTIES})
    set_property(TEST installed/suite_passes installed/suite_runs_installed_skrim
                 APPEND PROPERTY FIXTURES_REQUIRED installed)
endif()
