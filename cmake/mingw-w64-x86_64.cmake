# ConfigurateurZembrel: cross-compiling for 64-bit Windows with Debian's mingw-w64 (GCC, posix threads).
# Used for Qt and expat as well as for the connector, so that all of them share one compiler and runtime.
# SPDX-License-Identifier: MIT
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(ZEMBREL_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZEMBREL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZEMBREL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${ZEMBREL_MINGW_TRIPLET}-windres)

# Libraries, headers and CMake packages come from the mingw-w64 tree and the prefixes built for it
# (ZEMBREL_WINDOWS_PREFIXES: Qt and expat in the cache of tools/windows.sh); programs from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${ZEMBREL_MINGW_TRIPLET} ${ZEMBREL_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# try_compile projects read this file again: give them the prefixes too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZEMBREL_WINDOWS_PREFIXES)
