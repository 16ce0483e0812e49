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

# A manual page for each program, kept in the tree (native_skrim/native_skrim.1.in, written from
# the suite's --help by ManPage.cmake; skrim/skrim.1.in), with the version and the skrim the
# installed suite runs filled in here, and gzipped as Debian wants it (gzip -9n: no name, no time
# stamp, so the same bytes each time). Nothing built is run for them, so a cross build has them
# too; where the programs can run, package/man_page_PROGRAM checks each page against the help.
set(NATIVE_SKRIM_MAN_PAGE "")
set(man_pages "")
if(UNIX)
    find_program(NATIVE_SKRIM_GZIP gzip)
    mark_as_advanced(NATIVE_SKRIM_GZIP)
    # The path as roff text: a backslash printed as such, '-' as a minus.
    string(REPLACE "\\" "\\e" NATIVE_SKRIM_MAN_SKRIM "${NATIVE_SKRIM_INSTALLED_SKRIM}")
    string(REPLACE "-" "\\-" NATIVE_SKRIM_MAN_SKRIM "${NATIVE_SKRIM_MAN_SKRIM}")
    set(man_programs native_skrim)
    if(TARGET skrim)
        list(APPEND man_programs skrim)
    endif()
    foreach(program IN LISTS man_programs)
        set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
        configure_file(${PROJECT_SOURCE_DIR}/${program}/${program}.1.in ${page} @ONLY)
        if(NATIVE_SKRIM_GZIP)
            execute_process(COMMAND ${NATIVE_SKRIM_GZIP} -9nkf ${page} RESULT_VARIABLE status)
            if(NOT status EQUAL 0)
                message(FATAL_ERROR "gzip -9nkf ${page} failed (${status})")
            endif()
            string(APPEND page .gz)
        endif()
        install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
        get_filename_component(page_name "${page}" NAME)
        list(APPEND man_pages ${CMAKE_INSTALL_MANDIR}/man1/${page_name})
        if(program STREQUAL "native_skrim")
            set(NATIVE_SKRIM_MAN_PAGE ${page})
        endif()
    endforeach()

    # Each page shows every name its program's --help lists, and groff reads it without a
    # warning; the suite's is the help as ManPage.cmake writes it.
    find_program(NATIVE_SKRIM_GROFF groff)
    mark_as_advanced(NATIVE_SKRIM_GROFF)
    if(NATIVE_SKRIM_GROFF AND (NOT CMAKE_CROSSCOMPILING OR CMAKE_CROSSCOMPILING_EMULATOR))
        set(tested_native_skrim ${installed_program})
        set(tested_skrim skrim)
        foreach(program IN LISTS man_programs)
            set(target ${tested_${program}})
            set(written_from_help "")
            if(program STREQUAL "native_skrim")
                set(written_from_help -D WRITER=${CMAKE_CURRENT_LIST_DIR}/ManPage.cmake
                    -D SKRIM=${NATIVE_SKRIM_INSTALLED_SKRIM} "-D" "SUMMARY=${PROJECT_DESCRIPTION}"
                    -D FRESH=${CMAKE_BINARY_DIR}/man/written-from-help/${program}.1.in)
            endif()
            add_test(NAME package/man_page_${program}
                     COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}>
                         "-D" "EMULATOR=$<TARGET_PROPERTY:${target},CROSSCOMPILING_EMULATOR>"
                         -D PAGE=${CMAKE_BINARY_DIR}/man/${program}.1
                         -D TEMPLATE=${PROJECT_SOURCE_DIR}/${program}/${program}.1.in
                         -D GROFF=${NATIVE_SKRIM_GROFF} ${written_from_help}
                         -P ${CMAKE_CURRENT_LIST_DIR}/checks/ManPage.cmake)
            set_tests_properties(package/man_page_${program} PROPERTIES
                LABELS package TIMEOUT 60 ${NATIVE_SKRIM_TEST_PROPERTIES})
        endforeach()
    endif()
endif()

# What a user reads beside the pages: the project's README, skrim's command reference and the
# licence (a Debian package carries the licence as its copyright file instead: see Packaging).
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
if(TARGET skrim)
    install(FILES ${PROJECT_SOURCE_DIR}/skrim/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR}
            RENAME skrim.md)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT licence)

# The installed programs, checked as installed (`ctest -L install`): the suite passes each of its
# tests against the installed skrim, and runs that one, not the build tree's. The checks install
# into the prefix, so they exist only when it lies inside the build tree (the release preset's).
cmake_path(IS_PREFIX CMAKE_BINARY_DIR "${CMAKE_INSTALL_PREFIX}" NORMALIZE prefix_in_build_tree)
if(TARGET native_skrim_installed AND prefix_in_build_tree)
    set(check ${CMAKE_COMMAND} -D PREFIX=${CMAKE_INSTALL_PREFIX}
        -D PROGRAM=${CMAKE_INSTALL_FULL_BINDIR}/native_skrim${CMAKE_EXECUTABLE_SUFFIX}
        -D SKRIM=${NATIVE_SKRIM_INSTALLED_SKRIM})
    # What a plain install puts in the prefix: the programs, a page for each, the documents, and
    # none of the Debian package's own files.
    set(installed_files ${CMAKE_INSTALL_BINDIR}/native_skrim${CMAKE_EXECUTABLE_SUFFIX}
        ${CMAKE_INSTALL_DOCDIR}/README.md ${CMAKE_INSTALL_DOCDIR}/LICENSE ${man_pages})
    if(TARGET skrim)
        list(APPEND installed_files ${CMAKE_INSTALL_BINDIR}/skrim${CMAKE_EXECUTABLE_SUFFIX}
             ${CMAKE_INSTALL_DOCDIR}/skrim.md)
    endif()
    add_test(NAME installed/install
             COMMAND ${CMAKE_COMMAND} -D BUILD_DIR=${CMAKE_BINARY_DIR} -D PREFIX=${CMAKE_INSTALL_PREFIX}
                 "-D" "FILES=${installed_files}"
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
