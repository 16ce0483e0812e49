# Compiler warnings as an interface target every target links, source-relative file names and
# optional sanitizers for the whole build.

add_library(native_skrim_warnings INTERFACE)
target_compile_options(native_skrim_warnings INTERFACE -Wall -Wextra -Wpedantic)
# GCC 12 reports -Wrestrict falsely inside std::string concatenation at -O2 (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(native_skrim_warnings INTERFACE -Wno-restrict)
endif()
if(NATIVE_SKRIM_WERROR)
    target_compile_options(native_skrim_warnings INTERFACE -Werror)
endif()

# Links the warnings into every target the project defines, so a target added later cannot
# miss them, and builds every test program (a target that links GoogleTest) with light
# optimisation in release: most of such a program's build is optimising GoogleTest's macros (an
# integration batch: 58 s at -O3, 23 s at -O1), while the code under test, in the libraries it
# links, keeps the build type's. Called once, after the last add_subdirectory.
function(native_skrim_configure_every_target)
    set(directories ${CMAKE_SOURCE_DIR})
    while(directories)
        list(POP_FRONT directories directory)
        # Sources built along from elsewhere (GoogleTest) keep their own warnings.
        cmake_path(IS_PREFIX CMAKE_SOURCE_DIR "${directory}" ours)
        if(NOT ours)
            continue()
        endif()
        get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target IN LISTS targets)
            get_target_property(type ${target} TYPE)
            if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
                target_link_libraries(${target} PRIVATE native_skrim_warnings)
            endif()
            get_target_property(libraries ${target} LINK_LIBRARIES)
            if(type STREQUAL "EXECUTABLE" AND "${libraries}" MATCHES "GTest::")
                target_compile_options(${target} PRIVATE $<$<CONFIG:Release>:-O1>)
            endif()
        endforeach()
        get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
        list(APPEND directories ${subdirectories})
    endwhile()
endfunction()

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
