# The part the mingw-w64 toolchain files share: they set
# CMAKE_SYSTEM_PROCESSOR and ZORBANT_MINGW (the compilers' prefix), then
# include this.  Debian's mingw-w64, POSIX thread model.  Everything is linked
# statically, so an .exe needs no DLL beyond those Windows itself has.  Test
# executables run under Wine through tools/wine-run.sh, which ctest and
# GoogleTest's discovery use as emulator.
set(CMAKE_SYSTEM_NAME Windows)

set(CMAKE_C_COMPILER ${ZORBANT_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZORBANT_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${ZORBANT_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZORBANT_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No link time in the PE header: the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")

set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tools/wine-run.sh)
