# What `make windows` ships, from the programs star290_windows_program named
# (cmake/windows-resources.cmake), each stripped of its debug sections:
#
# - star290-windows-x86_64.zip in the build folder, all in one folder of
#   that name, for a portable use: the programs, README-windows.txt and the
#   licences of what is linked into them (zlib, CLI11, the MinGW-w64 runtime
#   with winpthreads, and GCC's runtime with its exception), taken from the
#   Debian packages that provide them;
# - star290-setup.exe, the installer of the same files (star290-setup.nsi),
#   built with NSIS.
set(windows_stage ${PROJECT_BINARY_DIR}/star290-windows-x86_64)
set(windows_zip ${PROJECT_BINARY_DIR}/star290-windows-x86_64.zip)
set(windows_setup ${PROJECT_BINARY_DIR}/star290-setup.exe)
set(windows_licences
  /usr/share/doc/libz-mingw-w64/copyright licences/zlib.txt
  /usr/share/doc/libcli11-dev/copyright licences/CLI11.txt
  /usr/share/doc/mingw-w64-common/copyright licences/mingw-w64-runtime-and-winpthreads.txt
  /usr/share/doc/gcc-mingw-w64-base/copyright licences/gcc-runtime-library-exception.txt)

# Every file shipped, relative to the stage, and the commands that put it there.
set(stage_commands)
set(shipped_files)
set(stage_sources)
get_property(windows_programs GLOBAL PROPERTY STAR290_WINDOWS_PROGRAMS)
foreach(program IN LISTS windows_programs)
  list(APPEND stage_commands
    COMMAND ${CMAKE_STRIP} --strip-all -o ${windows_stage}/${program}.exe $<TARGET_FILE:${program}>)
  list(APPEND shipped_files ${program}.exe)
endforeach()
# Windows users read CRLF text.
list(APPEND stage_commands
  COMMAND sed -e "s/$/\\r/" ${PROJECT_SOURCE_DIR}/packaging/windows/README-windows.txt
          > ${windows_stage}/README-windows.txt)
list(APPEND shipped_files README-windows.txt)
list(APPEND stage_sources ${PROJECT_SOURCE_DIR}/packaging/windows/README-windows.txt)
list(LENGTH windows_licences count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET windows_licences ${i} from)
  list(GET windows_licences ${j} to)
  list(APPEND stage_commands COMMAND ${CMAKE_COMMAND} -E copy ${from} ${windows_stage}/${to})
  list(APPEND shipped_files ${to})
  list(APPEND stage_sources ${from})
endforeach()

set(stage_stamp ${PROJECT_BINARY_DIR}/star290-windows-x86_64.stamp)
add_custom_command(
  OUTPUT ${stage_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${windows_stage}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_stage}/licences
  ${stage_commands}
  COMMAND ${CMAKE_COMMAND} -E touch ${stage_stamp}
  DEPENDS ${windows_programs} ${stage_sources}
  COMMENT "Gathering what star290 ships for Windows"
  VERBATIM)

set(zip_members)
foreach(file IN LISTS shipped_files)
  list(APPEND zip_members star290-windows-x86_64/${file})
endforeach()
add_custom_command(
  OUTPUT ${windows_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${windows_zip}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${windows_zip} --format=zip ${zip_members}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  DEPENDS ${stage_stamp}
  COMMENT "Packing star290-windows-x86_64.zip"
  VERBATIM)
add_custom_target(star290_windows_zip ALL DEPENDS ${windows_zip})

# The installer's lists: the files it installs, and the same files and their
# folders taken away again, deepest first.
set(install_lines)
set(remove_lines)
set(folders)
foreach(file IN LISTS shipped_files)
  string(REPLACE "/" "\\" windows_name ${file})
  get_filename_component(folder ${file} DIRECTORY)
  if(folder AND NOT folder IN_LIST folders)
    list(APPEND folders ${folder})
    string(REPLACE "/" "\\" windows_folder ${folder})
    list(APPEND install_lines "CreateDirectory \"$INSTDIR\\${windows_folder}\"")
  endif()
  list(APPEND install_lines "File \"/oname=$INSTDIR\\${windows_name}\" \"${windows_stage}/${file}\"")
  list(APPEND remove_lines "Delete \"$INSTDIR\\${windows_name}\"")
endforeach()
list(REVERSE folders)
foreach(folder IN LISTS folders)
  string(REPLACE "/" "\\" windows_folder ${folder})
  list(APPEND remove_lines "RMDir \"$INSTDIR\\${windows_folder}\"")
endforeach()
list(PREPEND install_lines "SetOutPath \"$INSTDIR\"")
list(JOIN install_lines "\n" install_text)
list(JOIN remove_lines "\n" remove_text)
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/setup/install-files.nsh CONTENT "${install_text}\n")
file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/setup/remove-files.nsh CONTENT "${remove_text}\n")

# The PATH editor the installer and the uninstaller run: a window program,
# so that no console flashes up.
add_library(star290_path_list STATIC ${PROJECT_SOURCE_DIR}/packaging/windows/path_list.cpp)
target_include_directories(star290_path_list PUBLIC ${PROJECT_SOURCE_DIR}/packaging/windows)
target_link_libraries(star290_path_list PRIVATE star290_options)
add_executable(path_entry WIN32 ${PROJECT_SOURCE_DIR}/packaging/windows/path_entry.cpp)
target_link_libraries(path_entry PRIVATE star290_path_list star290_options)
target_link_options(path_entry PRIVATE -municode -s)

find_program(STAR290_MAKENSIS makensis REQUIRED)
set(nsis_script ${PROJECT_SOURCE_DIR}/packaging/windows/star290-setup.nsi)
add_custom_command(
  OUTPUT ${windows_setup}
  COMMAND ${STAR290_MAKENSIS} -V2 -NOCD
          -DVERSION=${PROJECT_VERSION} -DVERSION_DOTTED=${STAR290_VERSION_DOTTED}
          "-DPUBLISHER=${STAR290_PUBLISHER}" "-DCOPYRIGHT=${STAR290_COPYRIGHT}"
          -DICON=${STAR290_ICON}
          -DFILES=${PROJECT_BINARY_DIR}/setup/install-files.nsh
          -DUNFILES=${PROJECT_BINARY_DIR}/setup/remove-files.nsh
          -DPATH_ENTRY=$<TARGET_FILE:path_entry>
          -DOUTFILE=${windows_setup}
          ${nsis_script}
  DEPENDS ${stage_stamp} ${nsis_script} path_entry star290_icon ${STAR290_ICON}
          ${PROJECT_BINARY_DIR}/setup/install-files.nsh ${PROJECT_BINARY_DIR}/setup/remove-files.nsh
  COMMENT "Building star290-setup.exe"
  VERBATIM)
add_custom_target(star290_windows_setup ALL DEPENDS ${windows_setup})
