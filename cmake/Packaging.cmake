# `cpack -G DEB` packs what `cmake --install` installs, and the few files only a Debian package
# carries, which no plain install gets. The package installs under the prefix the programs were
# built for, since the installed native_skrim runs the skrim at a fixed path; configure it with
# -DCMAKE_INSTALL_PREFIX=/usr. It is the project's own convenience, not a distribution's package:
# its revision sorts below any distribution's of the same version, and its changelog says who made
# it.
set(CPACK_PACKAGE_NAME native-skrim)
set(CPACK_PACKAGE_VENDOR "native_skrim developers")
set(NATIVE_SKRIM_PACKAGE_MAINTAINER "native_skrim maintainers <maintainers@native-skrim.org>"
    CACHE STRING "Maintainer of the project's own .deb (cpack -G DEB), as NAME <ADDRESS>")
set(CPACK_PACKAGE_CONTACT "${NATIVE_SKRIM_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The revision: 0, so that a distribution's 0.1.0-1 replaces it, marked as the project's own.
set(CPACK_DEBIAN_PACKAGE_RELEASE 0upstream1)
set(package_version "${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# install/strip for every target: no symbols in the package (a debugger reads the build tree's).
set(CPACK_STRIP_FILES ON)

# Lines of the extended description stay within 80 columns (lintian).
set(description
    "native_skrim ${PROJECT_VERSION} starts skrim as a child process in a fresh,\n"
    "isolated home for each of its tests and judges it by its exit status,\n"
    "its output and the files it leaves. It runs the skrim at\n"
    "${NATIVE_SKRIM_INSTALLED_SKRIM}.")
if(TARGET skrim)
    string(APPEND description
        "\nThe package includes that skrim: the suite's own reference implementation.")
    set(CPACK_DEBIAN_PACKAGE_PROVIDES skrim)
    set(CPACK_DEBIAN_PACKAGE_CONFLICTS skrim)
elseif(NATIVE_SKRIM_INSTALLED_SKRIM STREQUAL "${CMAKE_INSTALL_FULL_BINDIR}/skrim")
    # Every test runs that skrim, so without it the program has nothing to test: a skrim
    # package is where that path comes from. Bound elsewhere, no package is known to supply it.
    set(CPACK_DEBIAN_PACKAGE_DEPENDS skrim)
endif()
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${description})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

# What Debian wants in /usr/share/doc/PACKAGE: the licence in its machine-readable form, and a
# changelog of the package (gzip -9n). Its date is the configure time, or SOURCE_DATE_EPOCH.
# These are the component `debian`, which a plain `cmake --install` leaves out and CPack takes,
# in place of the LICENSE every other install has (component `licence`).
if(UNIX AND NATIVE_SKRIM_GZIP)
    set(doc ${CMAKE_BINARY_DIR}/debian)
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
    string(STRIP "${license_text}" license_text)
    # Below its License line: each line one space in, an empty line as " .".
    string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
    string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
    string(REPLACE "\n" "\n " license_text " ${license_text}")
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${doc}/copyright @ONLY)
    string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${doc}/changelog.Debian @ONLY)
    execute_process(COMMAND ${NATIVE_SKRIM_GZIP} -9nf ${doc}/changelog.Debian
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip -9n ${doc}/changelog.Debian failed (${status})")
    endif()
    install(FILES ${doc}/copyright ${doc}/changelog.Debian.gz
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME}
            COMPONENT debian EXCLUDE_FROM_ALL)
endif()
# One package of every component but the licence (Unspecified: what names no component).
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)

include(CPack)

# The packager's tree (NATIVE_SKRIM_SUITE_ONLY) checks what a packager gets (`ctest -L package`):
# the Debian package, and what configuring the project says.
if(NOT NATIVE_SKRIM_SUITE_ONLY)
    return()
endif()

find_program(NATIVE_SKRIM_DPKG_DEB dpkg-deb)
find_program(NATIVE_SKRIM_LINTIAN lintian)
mark_as_advanced(NATIVE_SKRIM_DPKG_DEB NATIVE_SKRIM_LINTIAN)
if(NATIVE_SKRIM_DPKG_DEB AND NATIVE_SKRIM_MAN_PAGE AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # The package holds the suite, its manual page, its README and Debian's files (in one doc
    # folder: CMAKE_INSTALL_DOCDIR must name the package's, as the package preset does), with its
    # version, dependencies and bound skrim path.
    set(doc .${CMAKE_INSTALL_FULL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME})
    add_test(NAME package/debian_package
             COMMAND ${CMAKE_COMMAND} -D CPACK=${CMAKE_CPACK_COMMAND}
                 -D CONFIG=${CMAKE_BINARY_DIR}/CPackConfig.cmake
                 -D OUTPUT_DIR=${CMAKE_BINARY_DIR}/packages
                 -D NAME=${CPACK_PACKAGE_NAME} -D VERSION=${package_version}
                 -D UPSTREAM_VERSION=${PROJECT_VERSION}
                 "-D" "CONTENTS=.${CMAKE_INSTALL_FULL_BINDIR}/native_skrim;${doc}/README.md;${doc}/changelog.Debian.gz;${doc}/copyright;.${CMAKE_INSTALL_FULL_MANDIR}/man1/native_skrim.1.gz"
                 -D SKRIM=${NATIVE_SKRIM_INSTALLED_SKRIM}
                 -D "DEPENDS=${CPACK_DEBIAN_PACKAGE_DEPENDS}"
                 -P ${CMAKE_CURRENT_LIST_DIR}/checks/DebianPackage.cmake)
    set_tests_properties(package/debian_package PROPERTIES
        LABELS package TIMEOUT 300 FIXTURES_SETUP debian_package ${NATIVE_SKRIM_TEST_PROPERTIES})
    # lintian, Debian's own check of a package, finds no error and no warning (it lists the
    # informational tags too, which do not fail).
    if(NATIVE_SKRIM_LINTIAN)
        add_test(NAME package/lintian
                 COMMAND ${CMAKE_COMMAND} -D LINTIAN=${NATIVE_SKRIM_LINTIAN}
                     -D PACKAGES=${CMAKE_BINARY_DIR}/packages
                     -P ${CMAKE_CURRENT_LIST_DIR}/checks/Lintian.cmake)
        set_tests_properties(package/lintian PROPERTIES
            LABELS package TIMEOUT 300 ${NATIVE_SKRIM_TEST_PROPERTIES})
        set_property(TEST package/lintian APPEND PROPERTY FIXTURES_REQUIRED debian_package)
    else()
        message(STATUS "No lintian: the Debian package is not checked by it")
    endif()
else()
    message(STATUS "Not a Linux build, or no dpkg-deb or manual page: the Debian package is not checked")
endif()

# native_skrim_add_configure_test(NAME ARGS arg... [FAILS_NAMING text...]
#                                 [BINDS skrim_path [CACHE name=value...]])
#
# Configures the project afresh with ARGS (the same generator and compiler) in a scratch tree:
# with FAILS_NAMING the configure must fail and its output name each text; with BINDS it must
# succeed, bind the suite to that skrim and leave each CACHE value in the cache.
function(native_skrim_add_configure_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "BINDS" "ARGS;FAILS_NAMING;CACHE")
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -D SOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -D WORK=${CMAKE_BINARY_DIR}/configure-checks/${name}
                 "-D" "GENERATOR=${CMAKE_GENERATOR}" -D COMPILER=${CMAKE_CXX_COMPILER}
                 "-D" "ARGS=${arg_ARGS}" "-D" "FAILS_NAMING=${arg_FAILS_NAMING}"
                 "-D" "BINDS=${arg_BINDS}" "-D" "CACHE=${arg_CACHE}"
                 -P ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/checks/ConfigureResult.cmake)
    set_tests_properties(${name} PROPERTIES
        LABELS package TIMEOUT 120 ${NATIVE_SKRIM_TEST_PROPERTIES})
endfunction()

set(without_libraries -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_CLI11=ON
    -DCMAKE_DISABLE_FIND_PACKAGE_nlohmann_json=ON)
# Without the reference skrim's libraries and GoogleTest, configuring stops and names each, and
# the way to build the suite alone.
native_skrim_add_configure_test(package/configure_without_libraries
    ARGS ${without_libraries}
    FAILS_NAMING CLI11 nlohmann-json GoogleTest NATIVE_SKRIM_SUITE_ONLY)
# A skrim whose name ends in .exe (a Windows skrim run from WSL) binds the suite.
native_skrim_add_configure_test(package/configure_with_exe_skrim
    ARGS -DNATIVE_SKRIM_SUITE_ONLY=ON -DSKRIM_EXE=/mnt/c/tools/skrim.exe ${without_libraries}
    BINDS /mnt/c/tools/skrim.exe)
# A plain configure, as a distribution's build makes it, compiles as its caller says: ccache only
# when a preset asks for it.
set(work ${CMAKE_BINARY_DIR}/configure-checks/package/configure_plain)
native_skrim_add_configure_test(package/configure_plain
    ARGS BINDS ${work}/bin/skrim
    CACHE CMAKE_CXX_COMPILER_LAUNCHER= CMAKE_C_COMPILER_LAUNCHER=)
# A relative path is refused, not bound to a path under the folder cmake ran in.
native_skrim_add_configure_test(package/configure_with_relative_skrim
    ARGS -DNATIVE_SKRIM_SUITE_ONLY=ON -DSKRIM_EXE=skrim ${without_libraries}
    FAILS_NAMING "SKRIM_EXE must be an absolute path" "got 'skrim'")
