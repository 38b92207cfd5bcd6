# The Debian package: `cpack -G DEB` in the build directory (see README).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quom-wertstrom-tool)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "QUOM")
set(CPACK_PACKAGE_CONTACT "QUOM-Wertstrom-Tool <anwender@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Editor für Wertstromdiagramme")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Zeichnet Wertströme mit Prozesskästchen, Material- und Informationsflüssen,\nMarkern, Rahmen, Swimlanes und dem Durchlaufzeit-Mäander; speichert sie als\n.quom-Dateien und exportiert PNG-Bilder und EXCEL-Tabellen. Mit quom-cli\nlassen sich Dateien ohne Fenster prüfen und exportieren.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_STRIP_FILES ON)
# Linked libraries are found by dpkg-shlibdeps; these are loaded at run time
# (window system plugin, fonts) or serve the desktop integration.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, xdg-utils, shared-mime-info, desktop-file-utils")
include(CPack)
