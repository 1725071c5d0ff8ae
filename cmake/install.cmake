# What `cmake --install` lays out, and the Debian package CPack makes of it:
#   bin/            the programs
#   share/lirko/    skins, demo songs, the user guide (help/), and registry-defaults.txt
#                   whose Exedir is share/lirko (the programs look for it there)
#   share/          desktop entry, AppStream metadata, icons, man pages (gzipped),
#                   doc/lirko/ (copyright, changelog)
include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/registry_defaults.cmake)

set(lirko_resources ${PROJECT_SOURCE_DIR}/resources)
set(lirko_datadir ${CMAKE_INSTALL_DATADIR}/lirko)

foreach(program lirko lirko-tool)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

install(FILES ${lirko_resources}/skins/amber.skn DESTINATION ${lirko_datadir}/skins)
install(DIRECTORY ${lirko_resources}/skins/amber DESTINATION ${lirko_datadir}/skins
        FILES_MATCHING PATTERN "*.bmp")
# The demo singer's voice (demo_voice.wav) goes with the songs when it is there.
install(DIRECTORY ${lirko_resources}/demo/ DESTINATION ${lirko_datadir}/demo
        FILES_MATCHING PATTERN "*.kar" PATTERN "*.mid" PATTERN "*.wav")
install(DIRECTORY ${lirko_resources}/help DESTINATION ${lirko_datadir})

# Exedir is known only when installing: `cmake --install --prefix P` and the
# package each put share/lirko somewhere else.
install(CODE "
  include(\"${CMAKE_CURRENT_LIST_DIR}/registry_defaults.cmake\")
  set(data_dir \"${CMAKE_INSTALL_DATADIR}\")
  cmake_path(ABSOLUTE_PATH data_dir BASE_DIRECTORY \"\${CMAKE_INSTALL_PREFIX}\")
  lirko_registry_defaults(text \"\${data_dir}/lirko\")
  set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${lirko_datadir}/registry-defaults.txt\")
  message(STATUS \"Installing: \${file}\")
  file(WRITE \"\${file}\" \"\${text}\")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${file}\")
")

install(FILES ${lirko_resources}/desktop/lirko.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The release in the metadata is the project's version.
configure_file(${lirko_resources}/desktop/io.github.lirko.Lirko.metainfo.xml.in
               ${PROJECT_BINARY_DIR}/io.github.lirko.Lirko.metainfo.xml @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/io.github.lirko.Lirko.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${lirko_resources}/icons/lirko.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 48 128 256)
  install(FILES ${lirko_resources}/icons/lirko-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME lirko.png)
endforeach()
# Man pages and the changelog go gzipped at the highest level and without a
# time stamp, as Debian wants them.
function(lirko_install_gzipped source destination)
  get_filename_component(name "${source}" NAME)
  install(CODE "
    set(file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}/${name}.gz\")
    message(STATUS \"Installing: \${file}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${destination}\")
    execute_process(COMMAND gzip -9nc \"${source}\" OUTPUT_FILE \"\${file}\" COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${file}\")
  ")
endfunction()
foreach(page lirko.1 lirko-tool.1)
  lirko_install_gzipped(${lirko_resources}/man/${page} ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
configure_file(${lirko_resources}/debian/changelog.in ${PROJECT_BINARY_DIR}/changelog @ONLY)
lirko_install_gzipped(${PROJECT_BINARY_DIR}/changelog ${CMAKE_INSTALL_DATADIR}/doc/lirko)
install(FILES ${lirko_resources}/debian/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lirko)

# The Debian package (`make package`). Library dependencies come from the programs
# (dpkg-shlibdeps); the rest are what they load or open at run time: FluidSynth, Qt's
# platform plugins, the General MIDI SoundFont, the fonts that stand for "Times" and "Arial".
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lirko)
set(CPACK_PACKAGE_VENDOR "Lirko developers")
set(CPACK_PACKAGE_CONTACT "Lirko developers <lirko@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "singing practice: see your pitch against the melody of a song")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Lirko plays a MIDI or karaoke (.kar) song through a synthesizer, listens to the
microphone and draws the pitch you sing on a scrolling note view beside the
melody, with the lyrics, the input level and a spectrum. It transposes, loops
between bars, records the voice and is drawn from interchangeable skins.

lirko-tool runs the program's song reader, player, voice analysis and skin
loader from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfluidsynth3, qt6-qpa-plugins, fluid-soundfont-gm, fonts-liberation")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "pavucontrol, sox")
set(CPACK_STRIP_FILES ON)
include(CPack)
