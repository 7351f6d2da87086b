# Installs TARVEN like a desktop program (programs, desktop entry, icons, the
# man page of tarven-cli, README and licence) and describes the Debian package
# that `cpack -G DEB` builds from the same rules.
include(GNUInstallDirs)

install(TARGETS tarven tarven-cli tarven-samples RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# tarven-cli's modules, each loaded only when a command needs it: charts and
# BMP files (Qt); the decoders of compressed images and character sets.
install(TARGETS tarven-cli-qt tarven-decoders LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/tarven)

set(tarven_pkg ${CMAKE_CURRENT_LIST_DIR})
install(FILES ${tarven_pkg}/tarven.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${tarven_pkg}/tarven.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${tarven_pkg}/icons/tarven-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME tarven.png)
endforeach()

# The man page is made from the built program's --help, compressed as Debian
# keeps man pages.
set(tarven_man ${CMAKE_CURRENT_BINARY_DIR}/tarven-cli.1)
add_custom_command(OUTPUT ${tarven_man}.gz
  COMMAND ${CMAKE_COMMAND} -DCLI=$<TARGET_FILE:tarven-cli> -DOUT=${tarven_man}
          -DVERSION=${PROJECT_VERSION} -P ${tarven_pkg}/manpage.cmake
  COMMAND gzip -9nf ${tarven_man}
  DEPENDS tarven-cli ${tarven_pkg}/manpage.cmake
  COMMENT "Man page of tarven-cli from its --help")
add_custom_target(tarven-manpage ALL DEPENDS ${tarven_man}.gz)
install(FILES ${tarven_man}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)

if(TARVEN_TOP_LEVEL)
  set(CPACK_PACKAGE_NAME tarven)
  set(CPACK_PACKAGE_VENDOR "The TARVEN developers")
  set(CPACK_PACKAGE_CONTACT "The TARVEN developers <tarven@localhost>")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Image-quality physics of medical images (CT, MR, radiography)")
  set(CPACK_PACKAGE_DESCRIPTION
      "View DICOM and raw images, measure ROI statistics, profiles, the MTF and noise power spectra, list DICOM elements with English and Japanese names, and write anonymised copies; tarven-cli does the measurements from scripts.")
  set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  # The runtime libraries (Qt, DCMTK, FFTW, ...) are read off the binaries by
  # dpkg-shlibdeps; the SQLite driver of Qt is a plugin it cannot see.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, fonts-noto-cjk | fonts-ipafont-gothic")
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
  include(CPack)
endif()
