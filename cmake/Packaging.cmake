# `cpack -G DEB` packs what `cmake --install` installs. The package installs under the prefix the
# programs were built for, since the installed native_skrim runs the skrim at a fixed path;
# packagers configure with -DCMAKE_INSTALL_PREFIX=/usr.
set(CPACK_PACKAGE_NAME native-skrim)
set(CPACK_PACKAGE_VENDOR "native_skrim developers")
if(NOT CPACK_PACKAGE_CONTACT)
    set(CPACK_PACKAGE_CONTACT "native_skrim developers <native-skrim@localhost>")
endif()
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

set(description
    "native_skrim ${PROJECT_VERSION} starts skrim as a child process in a fresh, isolated home\n"
    "for each of its tests and judges it by its exit status, its output and the files it\n"
    "leaves. It runs the skrim at ${NATIVE_SKRIM_INSTALLED_SKRIM}.")
if(TARGET skrim)
    string(APPEND description
        "\nThe package includes that skrim: the suite's own reference implementation.")
    set(CPACK_DEBIAN_PACKAGE_PROVIDES skrim)
    set(CPACK_DEBIAN_PACKAGE_CONFLICTS skrim)
endif()
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${description})
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)

include(CPack)

# The packager's tree (NATIVE_SKRIM_SUITE_ONLY) checks what a packager gets (`ctest -L package`):
# the Debian package, and what configuring the project says.
if(NOT NATIVE_SKRIM_SUITE_ONLY)
    return()
endif()

find_program(NATIVE_SKRIM_DPKG_DEB dpkg-deb)
mark_as_advanced(NATIVE_SKRIM_DPKG_DEB)
if(NATIVE_SKRIM_DPKG_DEB AND CMAKE_SYSTEM_NAME STREQUAL "Linux")
    # The package holds only the suite, with its version, dependencies and bound skrim path.
    add_test(NAME package/debian_package
             COMMAND ${CMAKE_COMMAND} -D CPACK=${CMAKE_CPACK_COMMAND}
                 -D CONFIG=${CMAKE_BINARY_DIR}/CPackConfig.cmake
                 -D OUTPUT_DIR=${CMAKE_BINARY_DIR}/packages
                 -D NAME=${CPACK_PACKAGE_NAME} -D VERSION=${CPACK_PACKAGE_VERSION}
                 -D CONTENTS=.${CMAKE_INSTALL_FULL_BINDIR}/native_skrim
                 -D SKRIM=${NATIVE_SKRIM_INSTALLED_SKRIM}
                 -P ${CMAKE_CURRENT_LIST_DIR}/checks/DebianPackage.cmake)
    set_tests_properties(package/debian_package PROPERTIES
        LABELS package TIMEOUT 300 ${NATIVE_SKRIM_TEST_PROPERTIES})
else()
    message(STATUS "Not a Linux build, or no dpkg-deb: the Debian package is not checked")
endif()

# native_skrim_add_configure_test(NAME ARGS arg... [FAILS_NAMING text...] [BINDS skrim_path])
#
# Configures the project afresh with ARGS (the same generator and compiler) in a scratch tree:
# with FAILS_NAMING the configure must fail and its output name each text; with BINDS it must
# succeed and bind the suite to that skrim.
function(native_skrim_add_configure_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "BINDS" "ARGS;FAILS_NAMING")
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -D SOURCE_DIR=${PROJECT_SOURCE_DIR}
                 -D WORK=${CMAKE_BINARY_DIR}/configure-checks/${name}
                 "-D" "GENERATOR=${CMAKE_GENERATOR}" -D COMPILER=${CMAKE_CXX_COMPILER}
                 "-D" "ARGS=${arg_ARGS}" "-D" "FAILS_NAMING=${arg_FAILS_NAMING}"
                 "-D" "BINDS=${arg_BINDS}"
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
