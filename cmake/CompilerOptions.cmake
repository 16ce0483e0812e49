# Warnings, source-relative file names and optional sanitizers for every target.
add_compile_options(-Wall -Wextra -Wpedantic)

# GCC 12 reports -Wrestrict falsely inside std::string concatenation at -O2 (GCC bug 105329).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
endif()

# Failure reports name source files relative to the project root.
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}/=)

if(SKRIM_SANITIZE)
    if(NOT SKRIM_SANITIZE MATCHES "^(address,undefined|undefined,address|address|undefined|thread)$")
        message(FATAL_ERROR "SKRIM_SANITIZE must be 'address,undefined' or 'thread', got '${SKRIM_SANITIZE}'")
    endif()
    add_compile_options(-fsanitize=${SKRIM_SANITIZE} -fno-omit-frame-pointer -fno-sanitize-recover=all)
    add_link_options(-fsanitize=${SKRIM_SANITIZE})
endif()
