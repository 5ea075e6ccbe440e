# star290_windows_resources(<target> <description>): puts into the .exe of
# <target> the program's icon (packaging/windows/star290.ico, drawn from
# packaging/icons), its version information (the project's version, the
# description, the file's name) and its manifest (window-program.manifest.in).
function(star290_windows_resources target description)
  set(STAR290_PROGRAM ${target})
  set(STAR290_DESCRIPTION "${description}")
  set(STAR290_ICON ${PROJECT_SOURCE_DIR}/packaging/windows/star290.ico)
  set(quad)
  foreach(part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${part}}" STREQUAL "")
      list(APPEND quad 0)
    else()
      list(APPEND quad ${PROJECT_VERSION_${part}})
    endif()
  endforeach()
  list(JOIN quad "." STAR290_VERSION_QUAD)
  list(JOIN quad ", " STAR290_VERSION_COMMAS)
  set(folder ${PROJECT_BINARY_DIR}/windows-resources/${target})
  set(STAR290_MANIFEST ${folder}/${target}.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/window-program.manifest.in ${STAR290_MANIFEST}
                 @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/window-program.rc.in ${folder}/program.rc @ONLY)
  target_sources(${target} PRIVATE ${folder}/program.rc)
  set_property(SOURCE ${folder}/program.rc APPEND PROPERTY OBJECT_DEPENDS
               ${STAR290_ICON} ${STAR290_MANIFEST})
endfunction()
