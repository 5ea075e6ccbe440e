# star290-windows-x86_64.zip in the build folder, all in one folder of that
# name: star290.exe, README-windows.txt
# and the licences of what is linked into the .exe (zlib, CLI11, the
# MinGW-w64 runtime with winpthreads, and GCC's runtime with its exception),
# taken from the Debian packages that provide them.
set(windows_zip_dir ${PROJECT_BINARY_DIR}/star290-windows-x86_64)
set(windows_zip ${PROJECT_BINARY_DIR}/star290-windows-x86_64.zip)
set(windows_licences
  /usr/share/doc/libz-mingw-w64/copyright licences/zlib.txt
  /usr/share/doc/libcli11-dev/copyright licences/CLI11.txt
  /usr/share/doc/mingw-w64-common/copyright licences/mingw-w64-runtime-and-winpthreads.txt
  /usr/share/doc/gcc-mingw-w64-base/copyright licences/gcc-runtime-library-exception.txt)

set(copy_commands)
set(zip_members star290-windows-x86_64/star290.exe star290-windows-x86_64/README-windows.txt)
set(licence_sources)
list(LENGTH windows_licences count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET windows_licences ${i} from)
  list(GET windows_licences ${j} to)
  list(APPEND copy_commands COMMAND ${CMAKE_COMMAND} -E copy ${from} ${windows_zip_dir}/${to})
  list(APPEND zip_members star290-windows-x86_64/${to})
  list(APPEND licence_sources ${from})
endforeach()

add_custom_command(
  OUTPUT ${windows_zip}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${windows_zip_dir}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${windows_zip_dir}/licences
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:star290> ${windows_zip_dir}/star290.exe
  # Windows users read CRLF text.
  COMMAND sed -e "s/$/\\r/" ${PROJECT_SOURCE_DIR}/packaging/windows/README-windows.txt
          > ${windows_zip_dir}/README-windows.txt
  ${copy_commands}
  COMMAND ${CMAKE_COMMAND} -E rm -f ${windows_zip}
  COMMAND ${CMAKE_COMMAND} -E tar cf ${windows_zip} --format=zip ${zip_members}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  DEPENDS star290 ${PROJECT_SOURCE_DIR}/packaging/windows/README-windows.txt ${licence_sources}
  COMMENT "Packing star290-windows-x86_64.zip"
  VERBATIM)
add_custom_target(star290_windows_zip ALL DEPENDS ${windows_zip})
