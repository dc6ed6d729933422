# Cross-building the Windows program with MinGW-w64 on a Linux machine; the
# tests then run the built programs under Wine. Included by the toolchain
# file of each processor, which sets CMAKE_SYSTEM_PROCESSOR and
# NVKEYCTL_MINGW_TRIPLE first.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model: GoogleTest needs std::thread and std::mutex.
find_program(CMAKE_C_COMPILER NAMES ${NVKEYCTL_MINGW_TRIPLE}-gcc-posix ${NVKEYCTL_MINGW_TRIPLE}-gcc
             REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${NVKEYCTL_MINGW_TRIPLE}-g++-posix ${NVKEYCTL_MINGW_TRIPLE}-g++
             REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${NVKEYCTL_MINGW_TRIPLE}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${NVKEYCTL_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program is linked statically, so that it runs on a clean Windows
# without the compiler's run-time DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
# A release build carries no symbols: the program that is deployed.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

# Test programs run under Wine, in one Wine prefix inside the build folder
# that the wrapper sets up on first use (see tests/platform/win32/wine-run.sh).
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_CURRENT_LIST_DIR}/../tests/platform/win32/wine-run.sh ${CMAKE_BINARY_DIR}/wineprefix)
