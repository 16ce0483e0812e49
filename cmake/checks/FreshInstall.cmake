# `cmake --install BUILD_DIR` into an emptied PREFIX, which must lie inside the build tree; the
# prefix then holds FILES (paths relative to it) and nothing else.
# Inputs: BUILD_DIR, PREFIX, FILES.
cmake_path(IS_PREFIX BUILD_DIR "${PREFIX}" NORMALIZE inside)
if(NOT inside)
    message(FATAL_ERROR "the install prefix ${PREFIX} is outside the build tree ${BUILD_DIR}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed (${status})")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${PREFIX}" "${PREFIX}/*")
list(SORT installed)
list(SORT FILES)
if(NOT installed STREQUAL FILES)
    set(unexpected ${installed})
    list(REMOVE_ITEM unexpected ${FILES})
    set(missing ${FILES})
    list(REMOVE_ITEM missing ${installed})
    message(FATAL_ERROR "cmake --install put into ${PREFIX} what it should not: '${unexpected}'; "
                        "and not what it should: '${missing}'")
endif()
message(STATUS "cmake --install put the ${PREFIX} files in place, and no others")
