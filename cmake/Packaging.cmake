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
