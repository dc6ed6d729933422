# Run by CPack once the files of a package are staged, before it is made:
# in the Debian package the manual page and the change log are compressed,
# as Debian's policy asks (gzip -9n: no name, no time, so the same bytes).
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(GZIP gzip REQUIRED)
set(share ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/share)
foreach(file IN ITEMS ${share}/man/man1/nvkeyctl.1 ${share}/doc/nvkeyctl/changelog)
  execute_process(COMMAND ${GZIP} -9nf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot compress ${file}")
  endif()
endforeach()
