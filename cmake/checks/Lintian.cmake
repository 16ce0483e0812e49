# lintian on the one Debian package in PACKAGES: it fails on any error or warning; informational
# and pedantic tags are shown and let pass. The package overrides no tag.
# Inputs: LINTIAN, PACKAGES (the folder the package test wrote).
file(GLOB debs "${PACKAGES}/*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "expected one package in ${PACKAGES}, found ${count}: ${debs}")
endif()
execute_process(COMMAND "${LINTIAN}" --fail-on error,warning --display-info --pedantic
                    --tag-display-limit 0 "${debs}"
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
message("${out}${err}")
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lintian found errors or warnings in ${debs} (exit status ${status})")
endif()
message(STATUS "lintian: no error and no warning in ${debs}")
