# SPDX-License-Identifier: LGPL-2.1-or-later
# Runs one example and checks what it wrote. Variables:
#   PROGRAM   the example; ARGS its arguments, separated by "|"
#   OUTPUT    the file the example writes (default: its standard output) and EXPECTED the text
#             it must hold; with VOLATILE the Date and Message-ID lines and fresh boundaries
#             are masked first; with CRLF every line must end in CR LF
#   PYTHON    where set, python3 reads OUTPUT with read_with_python.py, and its report must
#             match PYTHON_EXPECTED
#   FILES     "path=sha256|...": files the example must have written, relative to WORKDIR
#   WORKDIR   a scratch directory, emptied first; the example runs in it
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
string(REPLACE "|" ";" args "${ARGS}")
if(NOT OUTPUT)
    set(OUTPUT ${WORKDIR}/stdout)
endif()
execute_process(COMMAND ${PROGRAM} ${args} WORKING_DIRECTORY ${WORKDIR}
    OUTPUT_FILE ${WORKDIR}/stdout RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} exited with ${status}")
endif()

function(compare what actual expectedFile)
    file(READ ${expectedFile} expected)
    if(NOT actual STREQUAL expected)
        file(WRITE ${WORKDIR}/actual "${actual}")
        message(FATAL_ERROR "${what} differs from ${expectedFile}; it wrote:\n${actual}")
    endif()
endfunction()

# file(READ) drops every CR, so the line ends are checked on the bytes in hex.
if(CRLF)
    file(READ ${OUTPUT} hex HEX)
    string(REGEX REPLACE "(..)" "\\1 " bytes "${hex}")
    string(REPLACE "0d 0a " "" rest " ${bytes}")
    if(rest MATCHES " 0[ad] ")
        message(FATAL_ERROR "${OUTPUT}: not every line ends in CR LF")
    endif()
endif()
file(READ ${OUTPUT} text)
if(VOLATILE)
    string(REGEX REPLACE "nextPart[0-9A-Za-z.]+" "nextPart..." text "${text}")
    string(REGEX REPLACE "\nDate: [^\n]*" "\nDate: ..." text "${text}")
    string(REGEX REPLACE "\nMessage-ID: [^\n]*" "\nMessage-ID: ..." text "${text}")
    string(REGEX REPLACE "^Date: [^\n]*" "Date: ..." text "${text}")
endif()
compare("${OUTPUT}" "${text}" ${EXPECTED})

if(PYTHON)
    execute_process(COMMAND ${PYTHON} ${CMAKE_CURRENT_LIST_DIR}/read_with_python.py ${OUTPUT}
        OUTPUT_VARIABLE report RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Python's email package could not read ${OUTPUT}")
    endif()
    compare("Python's reading of ${OUTPUT}" "${report}" ${PYTHON_EXPECTED})
endif()

string(REPLACE "|" ";" files "${FILES}")
foreach(entry ${files})
    string(REGEX REPLACE "=[0-9a-f]+$" "" path "${entry}")
    string(REGEX REPLACE "^.*=" "" hash "${entry}")
    if(NOT EXISTS ${WORKDIR}/${path})
        message(FATAL_ERROR "${path} was not written")
    endif()
    file(SHA256 ${WORKDIR}/${path} actual)
    if(NOT actual STREQUAL hash)
        message(FATAL_ERROR "${path} does not hold the expected bytes")
    endif()
endforeach()
