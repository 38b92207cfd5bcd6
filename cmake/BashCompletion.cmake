# Writes the bash completion of quom-cli from its --help, so that a command
# added to the program's table is completed without further work:
#   cmake -DPROGRAM=... -DTEMPLATE=quom-cli.bash.in -DOUT=quom-cli -P BashCompletion.cmake
# Each usage row "  quom-cli NAME DATEI.quom AUSGABE.ext   ..." gives a
# command, and the extension of its last argument the files offered there.
execute_process(COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
                        ${PROGRAM} --help
                OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help ist gescheitert (${status})")
endif()
string(REPLACE "\n" ";" lines "${help}")
set(commands "")
set(outputs "")
foreach(line IN LISTS lines)
  if(line MATCHES "^  quom-cli ([a-z0-9-]+) ([^ ]+( [^ ]+)*)  ")
    set(name ${CMAKE_MATCH_1})
    string(REPLACE " " ";" arguments "${CMAKE_MATCH_2}")
    list(APPEND commands ${name})
    list(LENGTH arguments count)
    list(GET arguments -1 last)
    if(count GREATER 1 AND last MATCHES "\\.([a-z0-9]+)$")
      string(APPEND outputs "    ${name}) _quom_cli_files ${CMAKE_MATCH_1} ;;\n")
    endif()
  endif()
endforeach()
if(NOT commands)
  message(FATAL_ERROR "keine Befehle in der Hilfe von ${PROGRAM}")
endif()
list(JOIN commands " " QUOM_CLI_COMMANDS)
string(REGEX REPLACE "\n$" "" QUOM_CLI_OUTPUTS "${outputs}")
configure_file(${TEMPLATE} ${OUT} @ONLY)
