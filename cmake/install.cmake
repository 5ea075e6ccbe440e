# Installing star290 (cmake --install) and its Debian package (cpack).
#
# Installed: the two programs, their manual pages, bash completion for
# star290, and for the window its desktop entry, icons and AppStream
# metainfo. The manual pages are written from --help with help2man and the
# PNG icons drawn from the SVG with rsvg-convert, both at build time.

include(GNUInstallDirs)

set(packaging_dir ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${packaging_out}/man ${packaging_out}/icons)

# The programs and their manual pages. A sanitizer build is for testing, not
# installing: it writes no manual pages, so no sanitized program runs at
# build time.
find_program(HELP2MAN help2man)
if(NOT HELP2MAN AND NOT STAR290_SANITIZE)
  message(WARNING "help2man not found: the manual pages are left out (scripts/install-deps)")
endif()

# star290_man_page(TARGET "NAME LINE" [SUBCOMMAND...])
function(star290_man_page target name_line)
  if(NOT HELP2MAN OR STAR290_SANITIZE)
    return()
  endif()
  set(page ${packaging_out}/man/${target}.1.gz)
  add_custom_command(
    OUTPUT ${page}
    COMMAND ${packaging_dir}/make-man-page ${page} $<TARGET_FILE:${target}>
            ${PROJECT_VERSION} ${name_line} ${packaging_dir}/${target}.h2m ${ARGN}
    DEPENDS ${target} ${packaging_dir}/make-man-page ${packaging_dir}/${target}.h2m
    COMMENT "Writing the manual page of ${target}"
    VERBATIM)
  add_custom_target(${target}_man_page ALL DEPENDS ${page})
  install(FILES ${page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

install(TARGETS star290 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
star290_man_page(star290 "convert the Tycho-2 and UCAC4 star catalogues into an ORLIMAP star database"
                 convert verify dump map sample)
install(FILES ${packaging_dir}/star290.bash-completion
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME star290)
# The README and what it links to, in the same places, so that its links
# resolve where it is installed.
install(FILES README.md CONTRIBUTING.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES docs/database-format.md docs/architecture.md docs/window.png docs/sky-map.png
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
if(STAR290_BUILD_TESTS)
  add_test(NAME bash_completion
           COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/completion_test
                   $<TARGET_FILE:star290> ${packaging_dir}/star290.bash-completion)
endif()

if(TARGET star290-gui)
  install(TARGETS star290-gui RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  star290_man_page(star290-gui "the star290 conversion window")

  install(FILES ${packaging_dir}/star290.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications RENAME ${STAR290_APP_ID}.desktop)
  configure_file(${packaging_dir}/star290.metainfo.xml.in
                 ${packaging_out}/${STAR290_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${packaging_out}/${STAR290_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  # The icon: the full drawing from 48 px up, the simplified one below.
  set(icon_dir ${CMAKE_INSTALL_DATADIR}/icons/hicolor)
  install(FILES ${packaging_dir}/icons/star290.svg DESTINATION ${icon_dir}/scalable/apps)
  find_program(RSVG_CONVERT rsvg-convert)
  if(RSVG_CONVERT)
    set(icons)
    foreach(size 16 22 24 32 48 64 128 256)
      if(size LESS 48)
        set(drawing ${packaging_dir}/icons/star290-small.svg)
      else()
        set(drawing ${packaging_dir}/icons/star290.svg)
      endif()
      set(icon ${packaging_out}/icons/${size}/star290.png)
      add_custom_command(
        OUTPUT ${icon}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${packaging_out}/icons/${size}
        COMMAND ${RSVG_CONVERT} --width=${size} --height=${size} --output=${icon} ${drawing}
        DEPENDS ${drawing}
        VERBATIM)
      list(APPEND icons ${icon})
      install(FILES ${icon} DESTINATION ${icon_dir}/${size}x${size}/apps)
    endforeach()
    add_custom_target(star290_icons ALL DEPENDS ${icons} COMMENT "Drawing the icons")
  else()
    message(WARNING "rsvg-convert not found: only the scalable icon is installed "
                    "(scripts/install-deps)")
  endif()
endif()

# The Debian package: make package (cpack in the build folder).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME star290)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The star290 developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "converts the Tycho-2 and UCAC4 star catalogues for ORLIMAP")
set(CPACK_PACKAGE_DESCRIPTION
    "star290 turns the Tycho-2 and UCAC4 astrometric star catalogues into the
290-area star database of the ORLIMAP planetarium: one file per area of the
sky, with positions carried by proper motion to a chosen epoch and stars
sorted from bright to faint. It comes as a window (star290-gui) and as a
command line (star290) that can also verify, dump and map a database.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps finds the libraries the programs link: Qt, zlib, bzip2,
# Cairo, libsystemd, libxcb and the C++ runtime.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's "Open folder" hands the folder to xdg-open.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
