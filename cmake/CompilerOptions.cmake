# Compiler warnings as an interface target that each of the project's targets links where it is
# defined, source-relative file names, ccache, 64-bit files and times, and optional sanitizers for
# the whole build.

add_library(native_skrim_warnings INTERFACE)
target_compile_options(native_skrim_warnings INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 reports -Wrestrict falsely inside std::string concatenation at -O2 (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(native_skrim_warnings INTERFACE -Wno-restrict)
endif()
if(NATIVE_SKRIM_WERROR)
    target_compile_options(native_skrim_warnings INTERFACE -Werror)
endif()

# A tree compiles through ccache only when asked to (the presets ask, so that the trees that
# share compile commands compile each source once); a plain configure, a distribution's build
# among them, compiles as its caller says.
option(NATIVE_SKRIM_USE_CCACHE "Compile through ccache when it is installed" OFF)
if(NATIVE_SKRIM_USE_CCACHE)
    find_program(NATIVE_SKRIM_CCACHE_PROGRAM ccache)
    mark_as_advanced(NATIVE_SKRIM_CCACHE_PROGRAM)
    foreach(language C CXX)
        if(NATIVE_SKRIM_CCACHE_PROGRAM AND NOT DEFINED CMAKE_${language}_COMPILER_LAUNCHER)
            set(CMAKE_${language}_COMPILER_LAUNCHER "${NATIVE_SKRIM_CCACHE_PROGRAM}" CACHE STRING
                "Runs each ${language} compile (ccache when there is one)")
        endif()
    endforeach()
endif()

if(WIN32)
    # Each program carries its C++ runtime (libstdc++, libgcc and winpthreads) inside, so that it
    # needs only the DLLs of Windows itself.
    add_link_options(-static)
    # The calls of Windows 10 and later; windows.h without its min and max macros and without
    # the rarely used headers.
    add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 NOMINMAX WIN32_LEAN_AND_MEAN)
    # Every program carries the manifest (UTF-8 code page, long paths): compiled once here, and
    # linked into each executable, the test programs and the helpers alike.
    if(NOT CMAKE_RC_COMPILER)
        find_program(CMAKE_RC_COMPILER NAMES windres REQUIRED)
    endif()
    set(manifest ${CMAKE_CURRENT_LIST_DIR}/windows/program.manifest)
    set(manifest_rc ${CMAKE_BINARY_DIR}/program_manifest.rc)
    set(manifest_object ${CMAKE_BINARY_DIR}/program_manifest.o)
    file(WRITE ${manifest_rc} "1 24 \"${manifest}\"\n")
    execute_process(COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${manifest_rc} -o ${manifest_object}
                    RESULT_VARIABLE manifest_status ERROR_VARIABLE manifest_error)
    if(NOT manifest_status EQUAL 0)
        message(FATAL_ERROR "windres could not compile the manifest: ${manifest_error}")
    endif()
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${manifest})
    add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${manifest_object}>)
endif()

# 64-bit file sizes and offsets and a 64-bit time_t on 32-bit glibc systems too (i386, armhf), for
# every target of the tree, GoogleTest's among them: without them a directory, a file or a stamp
# dated after January 2038 gives EOVERFLOW, and a file past 2 GiB cannot be examined. Other
# systems, and 64-bit glibc, have them already and ignore the macros.
if(NOT WIN32)
    add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)
endif()

# Failure reports name source files relative to the project root.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

if(NATIVE_SKRIM_SANITIZE)
    if(NOT NATIVE_SKRIM_SANITIZE MATCHES "^(address,undefined|undefined,address|address|undefined|thread)$")
        message(FATAL_ERROR "NATIVE_SKRIM_SANITIZE must be 'address,undefined' or 'thread', "
                            "got '${NATIVE_SKRIM_SANITIZE}'")
    endif()
    add_compile_options(-fsanitize=${NATIVE_SKRIM_SANITIZE} -fno-omit-frame-pointer
                        -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${NATIVE_SKRIM_SANITIZE})
endif()

if(NATIVE_SKRIM_PORTABLE)
    add_compile_definitions(NATIVE_SKRIM_PORTABLE=1)
endif()
