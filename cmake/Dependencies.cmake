# Finds the libraries the chosen parts need and says plainly what is missing and how to do
# without it. The native_skrim suite itself needs only the C++ standard library and threads.
find_package(Threads REQUIRED)

set(missing "")
# nlohmann-json and CLI11 are headers alone, the same for every target. A cross build's search is
# rooted in the target's tree, where Debian installs neither: there each is an imported target
# over a folder holding only its own headers from the host, never the host's whole /usr/include.
if(NATIVE_SKRIM_BUILD_REFERENCE_SKRIM AND CMAKE_CROSSCOMPILING)
    foreach(library IN ITEMS "nlohmann_json|nlohmann|nlohmann/json.hpp"
                             "CLI11|CLI|CLI/CLI.hpp")
        string(REPLACE "|" ";" library "${library}")
        list(GET library 0 package)
        list(GET library 1 folder)
        list(GET library 2 header)
        find_path(NATIVE_SKRIM_${package}_HOST_DIR ${header} NO_CMAKE_FIND_ROOT_PATH)
        if(NATIVE_SKRIM_${package}_HOST_DIR AND NOT TARGET ${package}::${package})
            set(only_it ${CMAKE_BINARY_DIR}/host-headers/${package})
            file(MAKE_DIRECTORY ${only_it})
            file(CREATE_LINK ${NATIVE_SKRIM_${package}_HOST_DIR}/${folder} ${only_it}/${folder}
                 SYMBOLIC)
            add_library(${package}::${package} INTERFACE IMPORTED)
            set_target_properties(${package}::${package} PROPERTIES
                INTERFACE_INCLUDE_DIRECTORIES ${only_it})
            set(${package}_FOUND TRUE)
        endif()
    endforeach()
endif()
if(NATIVE_SKRIM_BUILD_REFERENCE_SKRIM AND NOT (nlohmann_json_FOUND AND CLI11_FOUND))
    find_package(nlohmann_json 3 QUIET)
    find_package(CLI11 QUIET)
    if(NOT nlohmann_json_FOUND)
        list(APPEND missing "nlohmann-json (Debian: nlohmann-json3-dev), for the reference skrim")
    endif()
    if(NOT CLI11_FOUND)
        list(APPEND missing "CLI11 (Debian: libcli11-dev), for the reference skrim")
    endif()
endif()
# A build against another C++ standard library than the installed GoogleTest's (libc++ beside
# Debian's libstdc++ build) compiles GoogleTest from its sources along with the project.
set(NATIVE_SKRIM_GTEST_SOURCE_DIR "" CACHE PATH
    "Build GoogleTest from these sources (for example /usr/src/googletest) instead of finding it")
if(BUILD_TESTING AND NATIVE_SKRIM_GTEST_SOURCE_DIR)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${NATIVE_SKRIM_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest
                     EXCLUDE_FROM_ALL SYSTEM)
    # GoogleTest 1.11 and later name their targets GTest::gtest and GTest::gtest_main as well.
    if(NOT TARGET GTest::gtest_main)
        add_library(GTest::gtest ALIAS gtest)
        add_library(GTest::gtest_main ALIAS gtest_main)
    endif()
elseif(BUILD_TESTING)
    find_package(GTest QUIET)
    if(NOT GTest_FOUND)
        list(APPEND missing "GoogleTest (Debian: libgtest-dev), for the project's own tests")
    endif()
endif()
if(NATIVE_SKRIM_BUILD_BENCHMARKS)
    find_package(benchmark QUIET)
    if(NOT benchmark_FOUND)
        list(APPEND missing "Google Benchmark (Debian: libbenchmark-dev), for the benchmarks")
    endif()
endif()

if(missing)
    list(JOIN missing "\n  " missing_lines)
    message(FATAL_ERROR
        "Missing packages:\n  ${missing_lines}\n"
        "Install them (scripts/install-deps.sh does, on Debian 12), or leave out what needs them: "
        "-DBUILD_TESTING=OFF builds no project tests; -DNATIVE_SKRIM_SUITE_ONLY=ON "
        "-DSKRIM_EXE=/path/to/skrim builds only the native_skrim suite, bound to a skrim of your "
        "own, and needs none of them.")
endif()

if(NOT NATIVE_SKRIM_BUILD_REFERENCE_SKRIM AND SKRIM_EXE STREQUAL NATIVE_SKRIM_REFERENCE_SKRIM)
    if(NATIVE_SKRIM_SUITE_ONLY)
        set(why "NATIVE_SKRIM_SUITE_ONLY builds no reference skrim")
    else()
        set(why "NATIVE_SKRIM_BUILD_REFERENCE_SKRIM=OFF builds no reference skrim")
    endif()
    message(FATAL_ERROR
        "${why}: set -DSKRIM_EXE to the absolute path "
        "of the skrim the suite should run, for example -DSKRIM_EXE=/usr/bin/skrim")
endif()
