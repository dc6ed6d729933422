# Run by CPack once the files of a package are staged, before it is made.
# The Debian package gets the change log that Debian's tools read, one
# entry for this version pointing to CHANGELOG.md; it and the manual page
# are compressed, as Debian's policy asks (gzip -9n: no name, no time, so
# the same bytes each time).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(GZIP gzip REQUIRED)
set(share ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share)
file(WRITE ${share}/doc/nvkeyctl/changelog
     "nvkeyctl (${CPACK_PACKAGE_VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${CPACK_PACKAGE_VERSION}; its changes are in CHANGELOG.md.gz.\n\n"
     " -- ${CPACK_PACKAGE_CONTACT}  ${CPACK_NVKEYCTL_RELEASE_TIME}\n")
foreach(file IN ITEMS ${share}/man/man1/nvkeyctl.1 ${share}/doc/nvkeyctl/changelog
                      ${share}/doc/nvkeyctl/CHANGELOG.md)
  execute_process(COMMAND ${GZIP} -9nf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot compress ${file}")
  endif()
endforeach()
