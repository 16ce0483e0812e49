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
