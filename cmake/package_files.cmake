# Run by CPack once the files of a package are staged, before it is made.
#
# The Debian package gets the change log that Debian's tools read, one
# entry for this version pointing to CHANGELOG.md; it and the manual page
# are compressed, as Debian's policy asks (gzip -9n: no name, no time, so
# the same bytes each time), and the README links the compressed name.
#
# The tar.gz gets a README at its top (docs/README-linux.txt.in): what the
# program is, how to install it, and what it needs, the libraries it links
# and the newest C library version it asks for read from the program itself.
if(CPACK_GENERATOR STREQUAL "DEB")
  find_program(GZIP gzip REQUIRED)
  set(share ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share)
  set(doc ${share}/doc/nvkeyctl)
  file(WRITE ${doc}/changelog
       "nvkeyctl (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
       "  * Release ${CPACK_PACKAGE_VERSION}; its changes are in CHANGELOG.md.gz.\n\n"
       " -- ${CPACK_PACKAGE_CONTACT}  ${CPACK_NVKEYCTL_RELEASE_TIME}\n")
  foreach(file IN ITEMS ${share}/man/man1/nvkeyctl.1 ${doc}/changelog ${doc}/CHANGELOG.md)
    execute_process(COMMAND ${GZIP} -9nf ${file} RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "cannot compress ${file}")
    endif()
  endforeach()
  file(READ ${doc}/README.md readme)
  string(REPLACE "](CHANGELOG.md)" "](CHANGELOG.md.gz)" readme "${readme}")
  file(WRITE ${doc}/README.md "${readme}")
elseif(CPACK_GENERATOR STREQUAL "TGZ")
  set(top ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
  find_program(READELF readelf REQUIRED)
  execute_process(COMMAND ${READELF} --wide --dynamic --dyn-syms ${top}/bin/nvkeyctl
                  OUTPUT_VARIABLE elf RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot read ${top}/bin/nvkeyctl")
  endif()
  string(REGEX MATCHALL "Shared library: \\[[^]]*\\]" needed "${elf}")
  list(TRANSFORM needed REPLACE "Shared library: \\[([^]]*)\\]" "\\1")
  list(JOIN needed ", " NVKEYCTL_LIBRARIES)
  string(REGEX MATCHALL "@GLIBC_[0-9.]+" versions "${elf}")
  set(NVKEYCTL_GLIBC 0)
  foreach(version IN LISTS versions)
    string(REPLACE "@GLIBC_" "" version ${version})
    if(version VERSION_GREATER NVKEYCTL_GLIBC)
      set(NVKEYCTL_GLIBC ${version})
    endif()
  endforeach()
  set(NVKEYCTL_VERSION ${CPACK_PACKAGE_VERSION})
  configure_file(${CPACK_NVKEYCTL_ARCHIVE_README} ${top}/README @ONLY)
endif()
