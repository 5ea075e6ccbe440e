# Cross-building star290.exe for 64-bit Windows on Debian with MinGW-w64.
#
#   cmake -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The posix-threads flavour of the compiler is required: it provides
# std::thread and std::mutex (the win32 flavour of GCC 12 does not), and like
# every x86-64 MinGW compiler it keeps long double as the x87 80-bit format
# the database arithmetic depends on. The runtime is linked in statically so
# the .exe runs on a bare Windows without any MinGW DLLs beside it.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(STAR290_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${STAR290_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${STAR290_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${STAR290_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${STAR290_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${STAR290_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Libraries and headers come from the MinGW sysroot only (libz-mingw-w64-dev
# installs there); programs such as pkg-config and moc from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${STAR290_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Static archives (libz.a, not the import library of zlib1.dll).
set(ZLIB_USE_STATIC_LIBS ON)

# printf/strtold with the 80-bit long double and C99 formats, not msvcrt's.
add_compile_definitions(__USE_MINGW_ANSI_STDIO=1)

# libgcc, libstdc++ and winpthread inside the .exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests run under Wine on the build machine, each through a launcher that
# starts again a program Wine ended before it ran.
find_program(STAR290_WINE NAMES wine wine64)
if(STAR290_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-test-run ${STAR290_WINE})
endif()
