# The layout of the native program (cmake/native_layout.ld.in, included by
# platform/posix/CMakeLists.txt for ELF linkers that take a script added with
# INSERT): the code and read-only data that a run without a box or a display
# never uses go after what it uses, in each of the code and the read-only
# data segments, so that what a run uses lies in few blocks of the file
# (docs/performance.md). The segments stay separate (-z separate-code, the
# toolchain's default): read-only data is never mapped executable.
#
# What goes after: whole libraries of ours, single files of others (named by
# target and source, each checked to be among that target's sources, so that
# a file moved or renamed fails here rather than silently leaving its code in
# place), and the C++ runtime linked in, but for the allocation functions and
# the exception memory pool that every run sets up.
set(NVKEYCTL_RARE_LIBRARIES nvkeyctl_desktop nvkeyctl_posix_io nvkeyctl_x11 nvkeyctl_wayland
                            nvkeyctl_cp932_unicode)
set(NVKEYCTL_RARE_FILES
    nvkeyctl_ini:writer.cpp nvkeyctl_ini:read_back.cpp nvkeyctl_ini:file.cpp
    nvkeyctl_automation:platform/terminal_text.cpp nvkeyctl_core:app/message_reporter.cpp
    nvkeyctl_posix:memory_report.cpp nvkeyctl_posix:text/codeset.cpp nvkeyctl_posix:cp932_text.cpp
    nvkeyctl_posix:box_search.cpp nvkeyctl_posix:search/box_socket.cpp)
# Members of libstdc++.a that stay with the code every run executes: the
# allocation functions and the handler that every run sets for them, the
# exception memory pool that every run sets up, and the error categories,
# whose start-up code registers destructors that every run's exit calls (left
# with the rest, each call would map a block of the rare code).
set(NVKEYCTL_RUNTIME_KEPT new_op.o new_opv.o del_op.o del_opv.o del_ops.o eh_alloc.o
                          new_handler.o system_error.o)

if(NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  return()
endif()
# The linker must take such a script (GNU ld and lld do; gold does not).
set(probe ${CMAKE_CURRENT_BINARY_DIR}/layout_probe.ld)
file(WRITE ${probe} "SECTIONS { .text.rare : { *(.text.unlikely) } } INSERT AFTER .fini;\n")
check_linker_flag(CXX "LINKER:-T,${probe}" NVKEYCTL_LINKER_TAKES_LAYOUT)
if(NOT NVKEYCTL_LINKER_TAKES_LAYOUT)
  return()
endif()

set(text_lines "")
set(rodata_lines "")
set(hot_runtime_lines "")
# The files whose read-only data is not a run's (the complement is laid out
# with the headers).
set(rare_files "")
foreach(library IN LISTS NVKEYCTL_RARE_LIBRARIES)
  list(APPEND text_lines "    *$<TARGET_FILE_NAME:${library}>:*(.text .text.*)")
  list(APPEND rodata_lines "    *$<TARGET_FILE_NAME:${library}>:*(.rodata .rodata.*)")
  string(APPEND rare_files " *$<TARGET_FILE_NAME:${library}>:*")
endforeach()
foreach(entry IN LISTS NVKEYCTL_RARE_FILES)
  string(REPLACE ":" ";" parts ${entry})
  list(GET parts 0 library)
  list(GET parts 1 source)
  get_target_property(sources ${library} SOURCES)
  if(NOT source IN_LIST sources)
    message(FATAL_ERROR "cmake/native_layout.cmake: ${source} is not a source of ${library}")
  endif()
  get_filename_component(name ${source} NAME)
  set(member ${name}${CMAKE_CXX_OUTPUT_EXTENSION})
  list(APPEND text_lines "    *$<TARGET_FILE_NAME:${library}>:${member}(.text .text.*)")
  list(APPEND rodata_lines "    *$<TARGET_FILE_NAME:${library}>:${member}(.rodata .rodata.*)")
  string(APPEND rare_files " *$<TARGET_FILE_NAME:${library}>:${member}")
endforeach()

# The C++ runtime, when it is linked in: the members kept must be there.
if(NVKEYCTL_STATIC_RUNTIME)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++.a
                  OUTPUT_VARIABLE runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND ${CMAKE_AR} t ${runtime} OUTPUT_VARIABLE members RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "cmake/native_layout.cmake: cannot list ${runtime}")
  endif()
  string(REPLACE "\n" ";" members "${members}")
  set(kept "")
  foreach(member IN LISTS NVKEYCTL_RUNTIME_KEPT)
    if(NOT member IN_LIST members)
      message(FATAL_ERROR "cmake/native_layout.cmake: ${runtime} has no member ${member}")
    endif()
    string(APPEND kept " *libstdc++.a:${member}")
    list(APPEND hot_runtime_lines "    *libstdc++.a:${member}(.rodata .rodata.*)")
  endforeach()
  string(APPEND rare_files " *libstdc++.a:* *libgcc_eh.a:*")
  list(APPEND text_lines "    EXCLUDE_FILE(${kept}) *libstdc++.a:*(.text .text.*)"
       "    *libgcc_eh.a:*(.text .text.*)")
  list(APPEND rodata_lines "    EXCLUDE_FILE(${kept}) *libstdc++.a:*(.rodata .rodata.*)"
       "    *libgcc_eh.a:*(.rodata .rodata.*)")
endif()

list(JOIN hot_runtime_lines "\n" NVKEYCTL_HOT_RUNTIME_RODATA)
set(NVKEYCTL_RARE_FILES_PATTERN "${rare_files}")
list(JOIN text_lines "\n" NVKEYCTL_RARE_TEXT)
list(JOIN rodata_lines "\n" NVKEYCTL_RARE_RODATA)
file(READ ${PROJECT_SOURCE_DIR}/cmake/native_layout.ld.in layout)
string(CONFIGURE "${layout}" layout @ONLY)
set(NVKEYCTL_LAYOUT_SCRIPT ${CMAKE_CURRENT_BINARY_DIR}/native_layout.ld)
file(GENERATE OUTPUT ${NVKEYCTL_LAYOUT_SCRIPT} CONTENT "${layout}")
target_link_options(nvkeyctl PRIVATE "LINKER:-T,${NVKEYCTL_LAYOUT_SCRIPT}")
set_property(TARGET nvkeyctl APPEND PROPERTY LINK_DEPENDS ${NVKEYCTL_LAYOUT_SCRIPT})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/native_layout.ld.in)
