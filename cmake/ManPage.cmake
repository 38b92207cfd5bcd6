# Writes a manual page from a program's --help, so that the page and the
# help can never say different things:
#   cmake -DPROGRAM=... -DNAME=quom-cli -DEXTRA=docs/man/quom-cli.man -DVERSION=2.40
#         -DDATE=2027-01-04 -DOUT=quom-cli.1 -P ManPage.cmake
# The help has the form both programs print: "Aufruf:" lines, a paragraph
# saying what the program is, then blocks headed "Name:" whose rows are
# "  left   right" (two blanks before and at least two between). EXTRA holds
# roff text: its first line is the page's one-line description, the rest
# follows the help (further sections, "SIEHE AUCH").
foreach(var PROGRAM NAME EXTRA VERSION DATE OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "ManPage.cmake: ${var} fehlt")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                        ${PROGRAM} --help
                OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help ist gescheitert (${status})")
endif()

# Backslashes first, then the hyphens of options and the characters roff
# takes as commands at the start of a line.
function(roff_escape text out)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REGEX REPLACE "^([.'])" "\\\\&\\1" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

file(READ ${EXTRA} extra)
string(FIND "${extra}" "\n" end)
string(SUBSTRING "${extra}" 0 ${end} description)
math(EXPR end "${end} + 1")
string(SUBSTRING "${extra}" ${end} -1 extra)
string(TOUPPER "${NAME}" upper)

function(upper_heading text out)
  string(TOUPPER "${text}" text)
  string(REPLACE "ä" "Ä" text "${text}")
  string(REPLACE "ö" "Ö" text "${text}")
  string(REPLACE "ü" "Ü" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Usage rows with a summary ("  prog cmd ARGS   what it does") give the
# synopsis their left side and become the section BEFEHLE after the
# description.
roff_escape("${NAME}" name)
set(page ".TH ${upper} 1 \"${DATE}\" \"QUOM-Wertstrom-Tool ${VERSION}\" \"Benutzerbefehle\"\n")
string(APPEND page ".SH BEZEICHNUNG\n${name} \\- ${description}\n")
string(REPLACE ";" "\\;" help "${help}")
string(REPLACE "\n" ";" lines "${help}")
set(section "")
set(commands "")
set(paragraph OFF)
foreach(line IN LISTS lines)
  if(line MATCHES "^Aufruf: *(.*)$")
    # "Aufruf: prog ..." on one line, or "Aufruf:" and indented lines below.
    string(APPEND page ".SH \"ÜBERSICHT\"\n")
    set(section usage)
    if(CMAKE_MATCH_1)
      roff_escape("${CMAKE_MATCH_1}" text)
      string(APPEND page "${text}\n")
    endif()
  elseif(line STREQUAL "")
    if(section STREQUAL usage)
      string(APPEND page ".SH BESCHREIBUNG\n")
      set(section text)
    elseif(section STREQUAL rows)
      set(section text)
    else()
      set(paragraph ON)
    endif()
  elseif(line MATCHES "^([^ ].*):$")
    if(commands)
      string(APPEND page ".SH BEFEHLE\n${commands}")
      set(commands "")
    endif()
    upper_heading("${CMAKE_MATCH_1}" heading)
    string(APPEND page ".SH \"${heading}\"\n")
    set(section rows)
    set(paragraph OFF)
  elseif(section STREQUAL usage)
    if(line MATCHES "^  ([^ ]+( [^ ]+)*)  +(.*)$")
      roff_escape("${CMAKE_MATCH_1}" left)
      roff_escape("${CMAKE_MATCH_3}" right)
      string(APPEND commands ".TP\n.B ${left}\n${right}\n")
    else()
      string(STRIP "${line}" left)
      roff_escape("${left}" left)
    endif()
    string(APPEND page "${left}\n.br\n")
  elseif(section STREQUAL rows AND line MATCHES "^  ([^ ]+( [^ ]+)*)  +(.*)$")
    roff_escape("${CMAKE_MATCH_1}" left)
    roff_escape("${CMAKE_MATCH_3}" right)
    string(APPEND page ".TP\n.B ${left}\n${right}\n")
  else()
    # After the rows of a block, each line of its own is a paragraph; an
    # indented one continues the line before it.
    if((section STREQUAL rows OR section STREQUAL notes) AND NOT line MATCHES "^ ")
      set(paragraph ON)
      set(section notes)
    endif()
    if(paragraph)
      string(APPEND page ".PP\n")
      set(paragraph OFF)
    endif()
    string(STRIP "${line}" line)
    roff_escape("${line}" text)
    string(APPEND page "${text}\n")
  endif()
endforeach()
if(commands)
  string(APPEND page ".SH BEFEHLE\n${commands}")
endif()
string(APPEND page "${extra}")
file(WRITE ${OUT} "${page}")
