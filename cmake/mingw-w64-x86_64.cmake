# The 64-bit Windows program (preset windows), cross-built with MinGW-w64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(NVKEYCTL_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
