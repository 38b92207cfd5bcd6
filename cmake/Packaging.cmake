# What an installed copy needs beside the programs, and the Debian package:
# `cpack -G DEB` in the build directory (see README).

# Manual pages and the bash completion are made from the programs' --help
# (cmake/ManPage.cmake, cmake/BashCompletion.cmake), so they say what the
# programs do; pages and changelog are compressed as Debian wants them.
find_program(QUOM_GZIP gzip)
set(QUOM_DOCS_DIR ${CMAKE_BINARY_DIR}/docs)
string(TIMESTAMP QUOM_MAN_DATE "%Y-%m-%d" UTC)
set(QUOM_DOC_OUTPUTS "")
foreach(program quom-wertstrom-tool quom-cli)
  set(page ${QUOM_DOCS_DIR}/${program}.1)
  set(commands COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> -DNAME=${program}
                       -DEXTRA=${PROJECT_SOURCE_DIR}/docs/man/${program}.man -DVERSION=${PROJECT_VERSION}
                       -DDATE=${QUOM_MAN_DATE} -DOUT=${page} -P ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake)
  if(QUOM_GZIP)
    list(APPEND commands COMMAND ${QUOM_GZIP} -9nf ${page})
    set(page ${page}.gz)
  endif()
  add_custom_command(OUTPUT ${page} ${commands}
    DEPENDS ${program} ${PROJECT_SOURCE_DIR}/docs/man/${program}.man ${PROJECT_SOURCE_DIR}/cmake/ManPage.cmake
    COMMENT "Manual page ${program}(1)" VERBATIM)
  list(APPEND QUOM_DOC_OUTPUTS ${page})
  install(FILES ${page} DESTINATION share/man/man1)
endforeach()

set(QUOM_COMPLETION ${QUOM_DOCS_DIR}/quom-cli)
add_custom_command(OUTPUT ${QUOM_COMPLETION}
  COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:quom-cli>
          -DTEMPLATE=${PROJECT_SOURCE_DIR}/resources/completion/quom-cli.bash.in -DOUT=${QUOM_COMPLETION}
          -P ${PROJECT_SOURCE_DIR}/cmake/BashCompletion.cmake
  DEPENDS quom-cli ${PROJECT_SOURCE_DIR}/resources/completion/quom-cli.bash.in
          ${PROJECT_SOURCE_DIR}/cmake/BashCompletion.cmake
  COMMENT "Bash completion for quom-cli" VERBATIM)
list(APPEND QUOM_DOC_OUTPUTS ${QUOM_COMPLETION})
install(FILES ${QUOM_COMPLETION} DESTINATION share/bash-completion/completions)

set(QUOM_PACKAGE_DOC share/doc/quom-wertstrom-tool)
set(QUOM_CHANGELOG ${PROJECT_SOURCE_DIR}/resources/package/changelog)
if(QUOM_GZIP)
  add_custom_command(OUTPUT ${QUOM_DOCS_DIR}/changelog.gz
    COMMAND ${QUOM_GZIP} -9nc ${QUOM_CHANGELOG} > ${QUOM_DOCS_DIR}/changelog.gz
    DEPENDS ${QUOM_CHANGELOG} COMMENT "Changelog")
  set(QUOM_CHANGELOG ${QUOM_DOCS_DIR}/changelog.gz)
  list(APPEND QUOM_DOC_OUTPUTS ${QUOM_CHANGELOG})
endif()
add_custom_target(quom_docs ALL DEPENDS ${QUOM_DOC_OUTPUTS})
install(FILES ${QUOM_CHANGELOG} ${PROJECT_SOURCE_DIR}/resources/package/copyright DESTINATION ${QUOM_PACKAGE_DOC})
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/invalid.example.quom_wertstrom_tool.metainfo.xml
        DESTINATION share/metainfo)

# A stripped install (the package's) also drops the compiler's notes, as
# Debian's own packages do.
if(CMAKE_STRIP)
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      foreach(program quom-wertstrom-tool quom-cli)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/\${program}\")
      endforeach()
    endif()")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quom-wertstrom-tool)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "QUOM")
set(CPACK_PACKAGE_CONTACT "QUOM-Wertstrom-Tool <anwender@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor für Wertstromdiagramme")
# No line may begin with a dot: a lone "." is a paragraph break there.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Zeichnet Wertströme mit Prozesskästchen, Material- und Informationsflüssen,\nMarkern, Rahmen, Swimlanes und dem Durchlaufzeit-Mäander; speichert sie als\nWertstrom-Dateien (.quom) und exportiert PNG-, PDF- und SVG-Bilder sowie\nEXCEL-Tabellen. Mit quom-cli lassen sich Dateien ohne Fenster prüfen und\nexportieren.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_STRIP_FILES ON)
# Linked libraries are found by dpkg-shlibdeps; these are loaded at run time
# (window system plugin) or lay the drawing out: Roboto is the font the
# program draws with where "Segoe UI" is missing (src/canvas/Fonts.cpp), so an
# installed copy lays out as the build tree does.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-roboto-unhinted")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils, shared-mime-info, desktop-file-utils")
include(CPack)
