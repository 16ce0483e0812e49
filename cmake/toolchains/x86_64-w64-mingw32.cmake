# Cross-building for 64-bit Windows with Debian's MinGW-w64 (g++-mingw-w64-x86-64-posix: the
# posix thread model, so std::thread and std::mutex work) and running what was built under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(NATIVE_SKRIM_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${NATIVE_SKRIM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${NATIVE_SKRIM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${NATIVE_SKRIM_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${NATIVE_SKRIM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest, gtest_discover_tests and harness_discover_tests start each program through Wine.
# The path is normalised, as CTest shows each test's command.
cmake_path(SET CMAKE_CROSSCOMPILING_EMULATOR NORMALIZE
           "${CMAKE_CURRENT_LIST_DIR}/../../scripts/wine-run")
