# Writes the manual page of native_skrim from what PROGRAM --help prints, so that the page says
# what the program does: the tree keeps it (native_skrim/native_skrim.1.in), the test
# package/man_page_native_skrim writes it afresh and compares, and this script is how it is
# updated:
#   cmake -D PROGRAM=<build>/bin/native_skrim -D SKRIM=<the skrim it runs> \
#         "-D" "SUMMARY=<the project's description>" -D OUTPUT=native_skrim/native_skrim.1.in \
#         -P cmake/ManPage.cmake
# The help's blocks (separated by blank lines) become:
# - the usage line: SYNOPSIS;
# - a heading line ending in ':' over indented entries ("    NAME   meaning", continued further
#   in): a section with one tagged paragraph per entry;
# - any other block: a paragraph of DESCRIPTION, under the subheading its "Lead: " names.
# Every line of the help lands in the page: a line this script does not recognise is text. The
# version and the path SKRIM that the help names are left as @PROJECT_VERSION@ and
# @NATIVE_SKRIM_MAN_SKRIM@, which configuring fills in for each build.
# Inputs: PROGRAM, EMULATOR (may be empty), SKRIM, SUMMARY, OUTPUT.
execute_process(COMMAND ${EMULATOR} "${PROGRAM}" --help OUTPUT_VARIABLE help
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --help failed (${status})")
endif()

# Text as roff: a backslash printed as such, '-' as the minus an option is typed with, '@' as a
# character that configuring leaves alone, and no line taken for a request.
function(roff out text)
    string(REPLACE "\\" "\\e" text "${text}")
    string(REPLACE "-" "\\-" text "${text}")
    string(REPLACE "@" "\\(at" text "${text}")
    string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
    set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Characters a CMake list would read as its own stand in for themselves until the page is
# written.
string(ASCII 1 semicolon)
string(ASCII 2 open_bracket)
string(ASCII 3 close_bracket)
# The bound skrim stands for itself until the page is written, and then for the placeholder.
string(ASCII 4 skrim_path)
string(REPLACE "${SKRIM}" "${skrim_path}" help "${help}")
string(REPLACE ";" "${semicolon}" help "${help}")
string(REPLACE "[" "${open_bracket}" help "${help}")
string(REPLACE "]" "${close_bracket}" help "${help}")
string(REGEX REPLACE "\n\n+" "\n\n" help "${help}")
string(STRIP "${help}" help)
string(REPLACE "\n\n" ";" blocks "${help}")

set(synopsis "")
set(description "")
set(sections "")
foreach(block IN LISTS blocks)
    string(REPLACE "\n" ";" lines "${block}")
    list(GET lines 0 first)
    if(first MATCHES "^Usage: [^ ]+ (.*)$")
        roff(arguments "${CMAKE_MATCH_1}")
        string(APPEND synopsis ".B native_skrim\n${arguments}\n")
    elseif(first MATCHES ":$" AND block MATCHES "\n    ")
        string(REGEX REPLACE ":$" "" heading "${first}")
        string(TOUPPER "${heading}" heading)
        roff(heading "${heading}")
        string(APPEND sections ".SH \"${heading}\"\n")
        list(REMOVE_AT lines 0)
        foreach(line IN LISTS lines)
            # Entries start 4 to 8 spaces in; what an entry's meaning continues with, further.
            if(line MATCHES "^     ? ? ? ?([^ ].*)$")
                # An entry: its name, then its meaning after a gap of two spaces or more.
                set(entry "${CMAKE_MATCH_1}")
                if(entry MATCHES "^(.*[^ ])  +([^ ].*)$")
                    roff(name "${CMAKE_MATCH_1}")
                    roff(meaning "${CMAKE_MATCH_2}")
                    string(APPEND sections ".TP\n.B ${name}\n${meaning}\n")
                else()
                    roff(name "${entry}")
                    string(APPEND sections ".TP\n.B ${name}\n")
                endif()
            else()
                string(STRIP "${line}" line)
                roff(line "${line}")
                string(APPEND sections "${line}\n")
            endif()
        endforeach()
    else()
        if(first MATCHES "^([A-Z][a-z ]+): (.*)$")
            string(APPEND description ".SS ${CMAKE_MATCH_1}\n")
            list(REMOVE_AT lines 0)
            list(INSERT lines 0 "${CMAKE_MATCH_2}")
        else()
            string(APPEND description ".PP\n")
        endif()
        foreach(line IN LISTS lines)
            string(STRIP "${line}" line)
            roff(line "${line}")
            string(APPEND description "${line}\n")
        endforeach()
    endif()
endforeach()
if(synopsis STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} --help has no usage line:\n${help}")
endif()

roff(summary "${SUMMARY}")
string(TOLOWER "${summary}" name_line)
set(page ".TH NATIVE_SKRIM 1 \"\" \"native_skrim @PROJECT_VERSION@\" \"User Commands\"\n"
    ".SH NAME\nnative_skrim \\- ${name_line}\n"
    ".SH SYNOPSIS\n${synopsis}"
    ".SH DESCRIPTION\n"
    ".B native_skrim\n"
    "starts skrim as a child process in a fresh, isolated home for each of its tests and judges\n"
    "it only from outside: by its exit status, its standard output and standard error, and the\n"
    "files it leaves.\n"
    "${description}${sections}")
string(JOIN "" page ${page})
string(REPLACE "${semicolon}" ";" page "${page}")
string(REPLACE "${open_bracket}" "[" page "${page}")
string(REPLACE "${close_bracket}" "]" page "${page}")
string(REPLACE "${skrim_path}" "@NATIVE_SKRIM_MAN_SKRIM@" page "${page}")

file(WRITE "${OUTPUT}" "${page}")
