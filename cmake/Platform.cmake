# Which backend folders the parts build. Each part keeps the calls of one platform in a folder
# of its own (src/posix, src/linux, src/windows); the shared files name no platform type.
#   windows   Windows (MinGW-w64): the windows/ files
#   linux     Linux: the posix/ files, with the linux/ files in place of the portable ones
#   posix     every other POSIX system, and Linux with NATIVE_SKRIM_PORTABLE=ON: the posix/ files
#             with the portable/ ones
if(WIN32)
    set(NATIVE_SKRIM_PLATFORM windows)
elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT NATIVE_SKRIM_PORTABLE)
    set(NATIVE_SKRIM_PLATFORM linux)
else()
    set(NATIVE_SKRIM_PLATFORM posix)
endif()
message(STATUS "Platform backends: ${NATIVE_SKRIM_PLATFORM}")

# native_skrim_platform_sources(TARGET [POSIX files...] [LINUX files...] [PORTABLE files...]
#                               [WINDOWS files...])
# Adds the files of the platform built for: POSIX on every POSIX system, LINUX beside them on
# Linux, PORTABLE beside them elsewhere (the POSIX paths of what Linux does its own way), WINDOWS
# on Windows.
function(native_skrim_platform_sources target)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "POSIX;LINUX;PORTABLE;WINDOWS")
    if(NATIVE_SKRIM_PLATFORM STREQUAL "windows")
        target_sources(${target} PRIVATE ${arg_WINDOWS})
    elseif(NATIVE_SKRIM_PLATFORM STREQUAL "linux")
        target_sources(${target} PRIVATE ${arg_POSIX} ${arg_LINUX})
    else()
        target_sources(${target} PRIVATE ${arg_POSIX} ${arg_PORTABLE})
    endif()
endfunction()
