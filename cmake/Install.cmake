# `cmake --install` puts native_skrim and, when it is built, the reference skrim in the bin folder
# of the prefix. The build tree's native_skrim runs the build tree's skrim, so with SKRIM_EXE left
# at its default a second copy of the program is built for installing, bound to the installed
# reference skrim.
if(TARGET skrim)
    install(TARGETS skrim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(SKRIM_EXE STREQUAL NATIVE_SKRIM_REFERENCE_SKRIM)
    set(NATIVE_SKRIM_INSTALLED_SKRIM "${CMAKE_INSTALL_FULL_BINDIR}/skrim")
    # Built as bin/native_skrim_installed and named native_skrim only as it is installed: a
    # program built under the name native_skrim would also be what Ninja's target native_skrim
    # means, and `ninja native_skrim` would build the copy instead of bin/native_skrim.
    add_native_skrim_program(native_skrim_installed "${NATIVE_SKRIM_INSTALLED_SKRIM}")
    set(installed_program native_skrim_installed)
    set(installed_name native_skrim${CMAKE_EXECUTABLE_SUFFIX})
    install(PROGRAMS $<TARGET_FILE:native_skrim_installed> DESTINATION ${CMAKE_INSTALL_BINDIR}
            RENAME ${installed_name})
    # Stripped in a stripped install (cmake --install --strip, CPack), as install(TARGETS)
    # strips the programs it installs.
    if(CMAKE_STRIP)
        if(IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
            set(installed_path "${CMAKE_INSTALL_BINDIR}/${installed_name}")
        else()
            set(installed_path "\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/${installed_name}")
        endif()
        install(CODE "if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_STRIP}\" \"\$ENV{DESTDIR}${installed_path}\"
                    RESULT_VARIABLE stripped)
    if(NOT stripped EQUAL 0)
        message(FATAL_ERROR \"${CMAKE_STRIP} failed on ${installed_path}: \${stripped}\")
    endif()
endif()")
    endif()
else()
    set(NATIVE_SKRIM_INSTALLED_SKRIM "${SKRIM_EXE}")
    set(installed_program native_skrim)
    install(TARGETS native_skrim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
message(STATUS "Installed native_skrim runs ${NATIVE_SKRIM_INSTALLED_SKRIM}")

# The manual page is the installed program's --help as roff, so it names the installed skrim and
# cannot fall behind the options; it is written again after each build of that program (target
# native_skrim_man), gzipped as Debian wants it (gzip -9n: no name, no time stamp, so the same
# bytes each time).
find_program(NATIVE_SKRIM_GZIP gzip)
mark_as_advanced(NATIVE_SKRIM_GZIP)
if(UNIX AND NATIVE_SKRIM_GZIP AND (NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR))
    set(NATIVE_SKRIM_MAN_PAGE ${CMAKE_BINARY_DIR}/man/native_skrim.1.gz)
    set(emulator "$<TARGET_PROPERTY:${installed_program},CROSSCOMPILING_EMULATOR>")
    add_custom_command(OUTPUT ${NATIVE_SKRIM_MAN_PAGE}
        COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${installed_program}>
            -D "EMULATOR=${emulator}" -D VERSION=${PROJECT_VERSION}
            -D "SUMMARY=${PROJECT_DESCRIPTION}" -D GZIP=${NATIVE_SKRIM_GZIP}
            -D OUTPUT=${NATIVE_SKRIM_MAN_PAGE} -P ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
        DEPENDS ${installed_program} ${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
        COMMENT "Writing the manual page of native_skrim from its --help"
        VERBATIM)
    add_custom_target(native_skrim_man ALL DEPENDS ${NATIVE_SKRIM_MAN_PAGE})
    install(FILES ${NATIVE_SKRIM_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

    # The page shows every option and variable that --help names, and groff reads it without a
    # warning.
    find_program(NATIVE_SKRIM_GROFF groff)
    mark_as_advanced(NATIVE_SKRIM_GROFF)
    if(NATIVE_SKRIM_GROFF)
        add_test(NAME package/man_page_matches_help
                 COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${installed_program}>
                     -D "EMULATOR=${emulator}" -D PAGE=${NATIVE_SKRIM_MAN_PAGE}
                     -D GROFF=${NATIVE_SKRIM_GROFF}
                     -P ${CMAKE_CURRENT_LIST_DIR}/checks/ManPage.cmake)
        set_tests_properties(package/man_page_matches_help PROPERTIES
            LABELS package TIMEOUT 60 ${NATIVE_SKRIM_TEST_PROPERTIES})
    endif()
else()
    message(STATUS "No gzip, not Unix or no way to run the program: no manual page")
endif()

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

# The target native_skrim is the build tree's program (bin/native_skrim), whatever the copy for
# installing is called once installed: `ninja native_skrim` builds the program the tests run.
if(TARGET native_skrim_installed AND CMAKE_GENERATOR STREQUAL "Ninja")
    add_test(NAME installed/ninja_target_is_the_build_trees_program
             COMMAND ${CMAKE_MAKE_PROGRAM} -C ${CMAKE_BINARY_DIR} -t query native_skrim)
    set_tests_properties(installed/ninja_target_is_the_build_trees_program PROPERTIES
        PASS_REGULAR_EXPRESSION "\n +bin/native_skrim${CMAKE_EXECUTABLE_SUFFIX}\n"
        LABELS install TIMEOUT 60 ${NATIVE_SKRIM_TEST_PROPERTIES})
endif()
