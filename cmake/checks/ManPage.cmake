# The manual page PAGE (roff, as configuring wrote it from the tree's page) against what PROGRAM
# --help prints: groff reads it without a warning, and it shows every name the help lists (each
# option, variable, argument and command, and the path of the skrim the suite runs), the help of
# each command that the help lists under "Subcommands:" included. With WRITER, the page is the
# help as WRITER writes it: the tree's TEMPLATE equals what WRITER writes afresh into FRESH.
# Inputs: PROGRAM, EMULATOR (may be empty), PAGE, TEMPLATE, GROFF; for a page written from the
# help, WRITER, SKRIM and SUMMARY, and FRESH.
set(errors "")

# Sets out to what `PROGRAM words... --help` prints.
function(help_of out words)
    execute_process(COMMAND ${EMULATOR} "${PROGRAM}" ${words} --help OUTPUT_VARIABLE help
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "${PROGRAM} ${words} --help failed (${status})")
    endif()
    set(${out} "${help}" PARENT_SCOPE)
endfunction()

# Appends to names_out the names that the help of `PROGRAM words...` lists, and those of its
# commands' helps. An entry of a list is a line 2 to 8 spaces in: its name is what comes before
# a gap of two spaces or more, alternatives ("-h, --help", "-h,--help") each a name of its own,
# each the first word of its part ("--skip FILTER": --skip).
function(names_of names_out words)
    help_of(help "${words}")
    string(REPLACE ";" "," help "${help}")
    string(REPLACE "\n" ";" lines "${help}")
    set(names "")
    set(commands "")
    set(heading "")
    foreach(line IN LISTS lines)
        if(line MATCHES "^[^ ].*:$")
            set(heading "${line}")
            continue()
        endif()
        if(NOT line MATCHES "^  ? ? ? ? ? ? ?([^ ].*)$")
            continue()
        endif()
        string(REGEX REPLACE "  .*" "" entry "${CMAKE_MATCH_1}")
        string(REGEX REPLACE ",(-)" ", \\1" entry "${entry}")
        string(REPLACE ", " ";" alternatives "${entry}")
        foreach(alternative IN LISTS alternatives)
            string(REGEX REPLACE " .*" "" name "${alternative}")
            list(APPEND names "${name}")
            if(heading STREQUAL "Subcommands:")
                list(APPEND commands "${name}")
            endif()
        endforeach()
    endforeach()
    foreach(command IN LISTS commands)
        names_of(more "${words};${command}")
        list(APPEND names ${more})
    endforeach()
    set(${names_out} ${${names_out}} ${names} PARENT_SCOPE)
endfunction()

execute_process(COMMAND "${GROFF}" -man -Tascii -ww -rLL=200n -rHY=0 -P-cbu "${PAGE}"
                OUTPUT_VARIABLE shown ERROR_VARIABLE warnings RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    string(APPEND errors "groff failed (${status}) or warned on ${PAGE}:\n${warnings}\n")
endif()

set(names "")
names_of(names "")
list(REMOVE_DUPLICATES names)
list(LENGTH names count)
if(count LESS 10)
    string(APPEND errors "found only ${count} names in the help (${names}): does it still list them?\n")
endif()
set(missing "")
foreach(name IN LISTS names)
    # A whole word of the page: "list" in "listen" is not the command.
    string(REGEX REPLACE "([][+.*()^$?|\\])" "\\\\\\1" pattern "${name}")
    if(NOT shown MATCHES "(^|[^A-Za-z0-9_-])${pattern}([^A-Za-z0-9_-]|$)")
        list(APPEND missing "${name}")
    endif()
endforeach()
if(missing)
    string(APPEND errors "${PAGE} (from ${TEMPLATE}) does not show what ${PROGRAM} --help lists: "
                         "${missing}\nDescribe each in ${TEMPLATE}.\n")
endif()

if(WRITER)
    execute_process(COMMAND ${CMAKE_COMMAND} -D PROGRAM=${PROGRAM} "-D" "EMULATOR=${EMULATOR}"
                        -D SKRIM=${SKRIM} "-D" "SUMMARY=${SUMMARY}" -D OUTPUT=${FRESH}
                        -P ${WRITER}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        string(APPEND errors "${WRITER} failed (${status})\n")
    else()
        file(READ "${TEMPLATE}" kept)
        file(READ "${FRESH}" written)
        if(NOT kept STREQUAL written)
            string(APPEND errors "${TEMPLATE} is not what ${PROGRAM} --help gives now; written "
                                 "afresh from it in ${FRESH}. When the help changed on purpose, "
                                 "copy that file over ${TEMPLATE}.\n")
        endif()
    endif()
endif()

if(errors)
    message("${shown}")
    message(FATAL_ERROR "${errors}")
endif()
message(STATUS "${PAGE} shows all ${count} names of ${PROGRAM} --help")
