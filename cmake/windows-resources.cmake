# The Windows programs star290 ships, and the resources each carries: a
# manifest (long paths, common controls v6, the Windows versions it knows),
# the icon drawn from packaging/icons at build time, and version information.
#
#   star290_windows_program(<target> DESCRIPTION <text> [DPI_AWARE])
#
# gives <target>.exe those resources and ships it in the zip and the
# installer (packaging/windows/windows-packages.cmake). DPI_AWARE declares in
# the manifest that the program draws for the screen's own scale (per
# monitor); a console program leaves that to the console.

enable_language(RC)

set(STAR290_PUBLISHER "The star290 developers")
set(STAR290_COPYRIGHT "Copyright (C) The star290 developers")

# The icon at the sizes Explorer, the Start menu and the title bar ask for:
# 16 to 32 pixels from the picture simplified for them, 48 and up from the
# full one, 256 kept as PNG as Windows Vista and later read it.
find_program(STAR290_RSVG_CONVERT rsvg-convert REQUIRED)
find_program(STAR290_ICOTOOL icotool REQUIRED)
set(STAR290_ICON ${PROJECT_BINARY_DIR}/resources/star290.ico)
set(icon_commands)
set(icon_pngs)
foreach(size 16 24 32 48 64 128 256)
  if(size LESS 48)
    set(svg ${PROJECT_SOURCE_DIR}/packaging/icons/star290-small.svg)
  else()
    set(svg ${PROJECT_SOURCE_DIR}/packaging/icons/star290.svg)
  endif()
  set(png ${PROJECT_BINARY_DIR}/resources/icon-${size}.png)
  list(APPEND icon_commands COMMAND ${STAR290_RSVG_CONVERT} -w ${size} -h ${size} -o ${png} ${svg})
  if(size EQUAL 256)
    list(APPEND icon_pngs -r ${png})
  else()
    list(APPEND icon_pngs ${png})
  endif()
endforeach()
add_custom_command(
  OUTPUT ${STAR290_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/resources
  ${icon_commands}
  COMMAND ${STAR290_ICOTOOL} -c -o ${STAR290_ICON} ${icon_pngs}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/icons/star290.svg
          ${PROJECT_SOURCE_DIR}/packaging/icons/star290-small.svg
  COMMENT "Drawing star290.ico"
  VERBATIM)
add_custom_target(star290_icon DEPENDS ${STAR290_ICON})

# Windows versions have four numbers: 0.1 is 0.1.0.0.
set(version_numbers ${PROJECT_VERSION_MAJOR} ${PROJECT_VERSION_MINOR})
foreach(part PATCH TWEAK)
  if("${PROJECT_VERSION_${part}}" STREQUAL "")
    list(APPEND version_numbers 0)
  else()
    list(APPEND version_numbers ${PROJECT_VERSION_${part}})
  endif()
endforeach()
list(JOIN version_numbers "," STAR290_VERSION_COMMAS)
list(JOIN version_numbers "." STAR290_VERSION_DOTTED)

function(star290_windows_program target)
  cmake_parse_arguments(arg "DPI_AWARE;SYSTEM_DPI_AWARE" "DESCRIPTION" "" ${ARGN})
  set_property(GLOBAL APPEND PROPERTY STAR290_WINDOWS_PROGRAMS ${target})
  set(STAR290_RC_NAME ${target})
  set(STAR290_RC_FILE_NAME ${target}.exe)
  set(STAR290_RC_DESCRIPTION "${arg_DESCRIPTION}")
  set(STAR290_RC_VERSION_COMMAS ${STAR290_VERSION_COMMAS})
  set(STAR290_RC_VERSION_DOTTED ${STAR290_VERSION_DOTTED})
  set(STAR290_RC_VERSION_TEXT ${PROJECT_VERSION})
  set(STAR290_RC_WINDOWS_SETTINGS "")
  if(arg_DPI_AWARE)
    set(STAR290_RC_WINDOWS_SETTINGS "
      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true/pm</dpiAware>
      <dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>")
  elseif(arg_SYSTEM_DPI_AWARE)
    # Scaled once, to the screen's dots per inch when the program starts.
    set(STAR290_RC_WINDOWS_SETTINGS "
      <dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">true</dpiAware>")
  endif()
  set(dir ${PROJECT_BINARY_DIR}/resources/${target})
  set(STAR290_RC_MANIFEST ${dir}/${target}.manifest)
  set(STAR290_RC_ICON ${STAR290_ICON})
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.manifest.in
                 ${STAR290_RC_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/program.rc.in ${dir}/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${dir}/${target}.rc)
  # windres reads the icon and the manifest; Ninja learns of neither by itself.
  set_source_files_properties(${dir}/${target}.rc PROPERTIES
    OBJECT_DEPENDS "${STAR290_ICON};${STAR290_RC_MANIFEST}")
  add_dependencies(${target} star290_icon)
endfunction()
