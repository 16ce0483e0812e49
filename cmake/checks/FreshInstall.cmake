# `cmake --install BUILD_DIR` into an emptied PREFIX, which must lie inside the build tree.
# Inputs: BUILD_DIR, PREFIX.
cmake_path(IS_PREFIX BUILD_DIR "${PREFIX}" NORMALIZE inside)
if(NOT inside)
    message(FATAL_ERROR "the install prefix ${PREFIX} is outside the build tree ${BUILD_DIR}")
endif()
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install ${BUILD_DIR} failed (${status})")
endif()
