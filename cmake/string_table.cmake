# Generates the string table from res/strings.txt, at build time:
#   cmake -DINPUT=strings.txt -DOUTPUT_CPP=table.cpp [-DOUTPUT_RC=strings.rc] -P string_table.cmake
# The C++ table holds code page 932 bytes; the resource script holds UTF-16
# code units, so that the Windows build reads the same texts with LoadStringW.
# The conversions use the iconv program of the build machine.

file(STRINGS "${INPUT}" lines ENCODING UTF-8)
set(work "${OUTPUT_CPP}.work")
set(cpp "// Generated from res/strings.txt by cmake/string_table.cmake. Do not edit.\n")
string(APPEND cpp "#include \"res/string_table.h\"\n\nnamespace {\nconst StringTableEntry kEntries[] = {\n")
set(rc "// Generated from res/strings.txt by cmake/string_table.cmake. Do not edit.\nSTRINGTABLE\nBEGIN\n")

function(convert text encoding out_hex)
  file(WRITE "${work}.in" "${text}")
  execute_process(COMMAND iconv -f UTF-8 -t ${encoding} "${work}.in"
                  OUTPUT_FILE "${work}.out" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "string table: cannot convert '${text}' to ${encoding}")
  endif()
  file(READ "${work}.out" hex HEX)
  set(${out_hex} "${hex}" PARENT_SCOPE)
endfunction()

foreach(line IN LISTS lines)
  if(line MATCHES "^#" OR line STREQUAL "")
    continue()
  endif()
  if(NOT line MATCHES "^([0-9]+)\t(.*)$")
    message(FATAL_ERROR "string table: bad line '${line}'")
  endif()
  set(id "${CMAKE_MATCH_1}")
  set(text "${CMAKE_MATCH_2}")
  # Unescape: \\ is one backslash, \n one line feed.
  string(REPLACE "\\\\" "<backslash>" text "${text}")
  string(REPLACE "\\n" "\n" text "${text}")
  string(REPLACE "<backslash>" "\\" text "${text}")

  convert("${text}" CP932 hex)
  string(LENGTH "${hex}" hex_length)
  math(EXPR length "${hex_length} / 2")
  string(REGEX REPLACE "(..)" "\\\\x\\1" escaped "${hex}")
  string(APPEND cpp "    {${id}, ${length}, \"${escaped}\"},\n")

  convert("${text}" UTF-16BE wide)
  string(REGEX REPLACE "(....)" "\\\\x\\1" wide_escaped "${wide}")
  string(APPEND rc "  ${id}, L\"${wide_escaped}\"\n")
endforeach()

string(APPEND cpp "};\n}  // namespace\n\n"
  "const StringTableEntry* FindStringTableEntry(std::uint16_t id) {\n"
  "  for (const StringTableEntry& entry : kEntries) {\n"
  "    if (entry.id == id) return &entry;\n"
  "  }\n"
  "  return nullptr;\n"
  "}\n")
string(APPEND rc "END\n")

file(WRITE "${OUTPUT_CPP}.tmp" "${cpp}")
file(COPY_FILE "${OUTPUT_CPP}.tmp" "${OUTPUT_CPP}" ONLY_IF_DIFFERENT)
if(OUTPUT_RC)
  file(WRITE "${OUTPUT_RC}.tmp" "${rc}")
  file(COPY_FILE "${OUTPUT_RC}.tmp" "${OUTPUT_RC}" ONLY_IF_DIFFERENT)
endif()
file(REMOVE "${work}.in" "${work}.out" "${OUTPUT_CPP}.tmp" "${OUTPUT_RC}.tmp")
