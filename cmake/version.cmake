# The files that carry the version of project(): the program's version
# header, the manual page and, for Windows, the manifest. Each is made in
# the build folder's generated/.

configure_file(${PROJECT_SOURCE_DIR}/cmake/nvkeyctl_version.h.in
               ${PROJECT_BINARY_DIR}/generated/nvkeyctl_version.h @ONLY)

# The release's date is the source's: SOURCE_DATE_EPOCH when the builder
# sets it (string(TIMESTAMP) reads it), else the time of the last commit,
# else that of CMakeLists.txt; never the time of the build. It dates the
# manual page and the Debian package's change log.
macro(nvkeyctl_release_dates)
  string(TIMESTAMP NVKEYCTL_RELEASE_DATE "%Y-%m-%d" UTC)
  string(TIMESTAMP NVKEYCTL_RELEASE_TIME "%a, %d %b %Y %H:%M:%S +0000" UTC)
endmacro()
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  nvkeyctl_release_dates()
else()
  find_package(Git QUIET)
  set(commit_time "")
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE git_status ERROR_QUIET)
    if(NOT git_status EQUAL 0)
      set(commit_time "")
    endif()
  endif()
  if(NOT commit_time MATCHES "^[0-9]+$")
    file(TIMESTAMP ${PROJECT_SOURCE_DIR}/CMakeLists.txt commit_time "%s" UTC)
  endif()
  set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
  nvkeyctl_release_dates()
  unset(ENV{SOURCE_DATE_EPOCH})
endif()
set(NVKEYCTL_MANUAL_PAGE ${PROJECT_BINARY_DIR}/generated/nvkeyctl.1)
configure_file(${PROJECT_SOURCE_DIR}/docs/nvkeyctl.1.in ${NVKEYCTL_MANUAL_PAGE} @ONLY)

if(WIN32)
  # The manifest names the processor the program is built for.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(NVKEYCTL_MANIFEST_ARCHITECTURE amd64)
  else()
    set(NVKEYCTL_MANIFEST_ARCHITECTURE x86)
  endif()
  set(NVKEYCTL_MANIFEST ${PROJECT_BINARY_DIR}/generated/nvkeyctl.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/res/nvkeyctl.manifest.in ${NVKEYCTL_MANIFEST} @ONLY)
  # The Wine prefix of a 32-bit build's tests is made for 32-bit programs
  # alone (tests/platform/win32/wine-run.sh reads this file).
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    file(WRITE ${PROJECT_BINARY_DIR}/wineprefix.arch "win32\n")
  else()
    file(REMOVE ${PROJECT_BINARY_DIR}/wineprefix.arch)
  endif()
endif()
