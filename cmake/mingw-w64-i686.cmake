# The 32-bit Windows program (preset windows-x86), cross-built with
# MinGW-w64 (g++-mingw-w64-i686-posix); its tests run under 32-bit Wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(NVKEYCTL_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
