# Cross-building for another Linux architecture of Debian 12 with its cross compiler
# (g++-TRIPLET), and running what was built on this x86-64 machine: natively where its kernel runs
# the code (i386), under qemu-user (qemu-user-static) elsewhere.
#
#   -DNATIVE_SKRIM_CROSS_ARCH=ARCH   a Debian architecture of linux-arches.txt beside this file
#
# Each program names the cross sysroot's dynamic linker and library folder (/usr/TRIPLET/lib):
# it runs against the very libraries it was linked with, which the cross compiler's packages
# install. So i386 runs on the x86-64 kernel with no foreign architecture added to dpkg, and qemu
# needs no QEMU_LD_PREFIX, under which it would look for every path a program opens in the prefix
# first. The test programs run through the emulator (CMAKE_CROSSCOMPILING_EMULATOR); the children
# they start through binfmt_misc (scripts/qemu-binfmt registers qemu there).
set(NATIVE_SKRIM_CROSS_ARCH "" CACHE STRING "The Debian architecture to build for")
# try_compile reads this file again, in a project of its own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NATIVE_SKRIM_CROSS_ARCH)

# The architectures, one a line: ARCH TRIPLET PROCESSOR QEMU LOADER (the table says what each is).
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/linux-arches.txt cross_arches REGEX "^[^#]")
set(cross_names "")
foreach(line IN LISTS cross_arches)
    string(REGEX MATCHALL "[^ ]+" entry "${line}")
    list(GET entry 0 name)
    list(APPEND cross_names ${name})
    if(name STREQUAL NATIVE_SKRIM_CROSS_ARCH)
        list(GET entry 1 cross_triplet)
        list(GET entry 2 CMAKE_SYSTEM_PROCESSOR)
        list(GET entry 3 cross_qemu)
        list(GET entry 4 cross_loader)
    endif()
endforeach()
if(NOT cross_triplet)
    list(JOIN cross_names ", " cross_names)
    message(FATAL_ERROR "NATIVE_SKRIM_CROSS_ARCH must be one of ${cross_names}, got "
                        "'${NATIVE_SKRIM_CROSS_ARCH}'")
endif()

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${cross_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${cross_triplet}-g++)

set(cross_sysroot /usr/${cross_triplet})
set(CMAKE_FIND_ROOT_PATH ${cross_sysroot})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# DT_RPATH, not RUNPATH: it serves the libraries' own dependencies too (libstdc++'s libm).
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--dynamic-linker=${cross_sysroot}/${cross_loader} -Wl,-rpath,${cross_sysroot}/lib -Wl,--disable-new-dtags")

if(NOT cross_qemu STREQUAL "-")
    find_program(NATIVE_SKRIM_QEMU_${cross_qemu} qemu-${cross_qemu}-static REQUIRED)
    # The GLib linked into Debian 12's qemu-user-static (2.74) keeps its slice allocator's blocks
    # under a lock that fork does not reset: when another thread holds it at the moment a program
    # with threads starts a child, the child waits for it for ever, before its exec (a few CTest
    # runs in thirty on a loaded machine here: a whole suite or a fault catalogue row that never
    # ends). G_SLICE=always-malloc has GLib take plain malloc, whose locks fork resets. Every
    # process the tests start inherits the variable, and so does each qemu that binfmt_misc starts.
    set(CMAKE_CROSSCOMPILING_EMULATOR /usr/bin/env G_SLICE=always-malloc
                                      ${NATIVE_SKRIM_QEMU_${cross_qemu}})
endif()
