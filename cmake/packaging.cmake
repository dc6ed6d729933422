# The packages of each build, made by `cmake --build BUILD --target package`:
# - native: nvkeyctl_VERSION_ARCH.deb and nvkeyctl-VERSION-linux-PROCESSOR.tar.gz
#   (the program, its manual page, and in the documentation folder the README
#   with what it links, NEWS, automation.md, the licence and the change log;
#   the tar.gz a README at its top that says what the program needs);
# - Windows: nvkeyctl-VERSION-win64.zip, or -win32.zip for the 32-bit build
#   (the program, README.txt, AUTOMATION.txt, NEWS.txt, LICENSE.txt and
#   CHANGELOG.txt).

include(GNUInstallDirs)
if(WIN32)
  # The zip's texts with CRLF line ends, whatever the checkout has: Notepad
  # of Windows 7 shows a text of LF line ends as one line. The README is
  # the Windows one.
  function(nvkeyctl_windows_text source name)
    file(READ ${source} text)
    if(name STREQUAL "README.txt")
      string(CONFIGURE "${text}" text @ONLY)
    endif()
    # Texts beyond ASCII are UTF-8 with a byte order mark, by which Notepad
    # knows them.
    string(REGEX MATCH "[^\t\n\r -~]" beyond_ascii "${text}")
    if(beyond_ascii)
      string(ASCII 239 187 191 byte_order_mark)
      string(PREPEND text "${byte_order_mark}")
    endif()
    string(REPLACE "\r\n" "\n" text "${text}")
    string(REPLACE "\n" "\r\n" text "${text}")
    set(output ${PROJECT_BINARY_DIR}/generated/windows/${name})
    file(WRITE ${output} "${text}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
    install(FILES ${output} DESTINATION .)
  endfunction()
  install(TARGETS nvkeyctl RUNTIME DESTINATION .)
  nvkeyctl_windows_text(${PROJECT_SOURCE_DIR}/docs/README-windows.txt.in README.txt)
  nvkeyctl_windows_text(${PROJECT_SOURCE_DIR}/LICENSE LICENSE.txt)
  nvkeyctl_windows_text(${PROJECT_SOURCE_DIR}/CHANGELOG.md CHANGELOG.txt)
  nvkeyctl_windows_text(${PROJECT_SOURCE_DIR}/docs/automation.md AUTOMATION.txt)
  nvkeyctl_windows_text(${PROJECT_SOURCE_DIR}/NEWS.md NEWS.txt)
else()
  # The documentation folder holds the README with what it links, side by
  # side: the README's links name the installed files (docs/X is X there,
  # the licence is Debian's copyright file). The .deb adds a change log in
  # Debian's form and compresses CHANGELOG.md, and the tar.gz adds a README
  # of its own at its top (cmake/package_files.cmake).
  file(READ ${PROJECT_SOURCE_DIR}/README.md readme)
  string(REPLACE "](docs/" "](" readme "${readme}")
  string(REPLACE "](LICENSE)" "](copyright)" readme "${readme}")
  set(installed_readme ${PROJECT_BINARY_DIR}/generated/doc/README.md)
  file(WRITE ${installed_readme} "${readme}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/README.md)
  install(FILES ${installed_readme} ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/NEWS.md
                ${PROJECT_SOURCE_DIR}/docs/automation.md ${PROJECT_SOURCE_DIR}/docs/performance.md
                ${PROJECT_SOURCE_DIR}/docs/robustness.md ${PROJECT_SOURCE_DIR}/docs/dialog.png
                ${PROJECT_SOURCE_DIR}/docs/dialog-windows.png
                ${PROJECT_SOURCE_DIR}/docs/window-search.png
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR}
          RENAME copyright)
endif()

set(CPACK_PACKAGE_NAME nvkeyctl)
set(CPACK_PACKAGE_VENDOR "nvkeyctl developers")
set(CPACK_PACKAGE_CONTACT "nvkeyctl developers <dev@nvkeyctl.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "start the installer of a product chosen in the NORVELLA catalog")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES TRUE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME nvkeyctl-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME nvkeyctl-${PROJECT_VERSION}-win32)
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB TGZ)
  string(TOLOWER ${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR} system)
  set(CPACK_PACKAGE_FILE_NAME nvkeyctl-${PROJECT_VERSION}-${system})
  set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_files.cmake)
  set(CPACK_NVKEYCTL_RELEASE_TIME "${NVKEYCTL_RELEASE_TIME}")
  set(CPACK_NVKEYCTL_ARCHIVE_README ${PROJECT_SOURCE_DIR}/docs/README-linux.txt.in)

  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The long description, under the summary.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "\
nvkeyctl is the sub-program that the NORVELLA CD-ROM product catalog shell
starts to launch the installer of the product a user picked. It reads its
settings from its command line and the catalog's profile, starts the
installer, and reports every failure in a message box.")
  # Depends: what the linked libraries need (dpkg-shlibdeps).
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # What it loads at run time, which the dependency tools cannot see: GTK
  # for dialogs (which brings its own X11 library; the window search speaks
  # the X protocol itself), GIO to open documents, a Japanese font, the MIME types GIO reads to find a document's program,
  # and canberra-gtk-play for the desktop's alert sounds. The box icons
  # are drawn by the program: no icon theme is needed.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
      "libgtk-3-0, libglib2.0-0, fonts-noto-cjk, shared-mime-info, gnome-session-canberra")
endif()

include(CPack)
