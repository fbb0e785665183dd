# Checks that every file the libraries and tools (driver/, tools/, outpicker/, pdf/, fonts/,
# cmaps/, pdfreader/, platform/) open or make by a name passes the gate (win::OpenNamedFile
# and what is built on it): a call that opens a file by
# a name (open, openat, creat, fopen, freopen, mkstemp, mkostemp, opendir, FT_New_Face,
# FT_Open_Face, TIFFOpen, std::ifstream, std::ofstream, std::fstream) is allowed only as
# often as ALLOWED lists it for its file, with the rule it keeps instead.
#
#   cmake -DSOURCE_DIR=<tree> -DALLOWED=<list> [-DEXPECTED=<file,file...>] -P check_gate.cmake
#
# Without EXPECTED the check fails on any call beyond the list. With EXPECTED it fails
# unless exactly the listed files (relative to SOURCE_DIR) hold such calls, which lets a
# test prove that the check catches what it should.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}" OR NOT EXISTS "${ALLOWED}")
  message(FATAL_ERROR "check_gate: SOURCE_DIR must name the source tree and ALLOWED the list of calls")
endif()
get_filename_component(root "${SOURCE_DIR}" ABSOLUTE)

set(folders driver tools outpicker pdf fonts cmaps pdfreader platform)
set(sources_glob *.h *.hpp *.c *.cc *.cpp *.inc)
set(call_regex "(^|[^A-Za-z0-9_.>])(open|openat|open64|creat|fopen|freopen|mkstemp|mkostemp|opendir|FT_New_Face|FT_Open_Face|TIFFOpen)[ \t]*\\([^)]")
set(stream_regex "(^|[^A-Za-z0-9_])(ifstream|ofstream|fstream)([ \t]+[A-Za-z_]|[ \t]*[({])")

# The allowed counts, as allowed_<file>_<call>.
file(STRINGS "${ALLOWED}" lines)
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ #]+) ([A-Za-z_0-9]+) ([0-9]+) ")
    string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}_${CMAKE_MATCH_2}" key)
    set(allowed_${key} ${CMAKE_MATCH_3})
  endif()
endforeach()

set(breaks "")
set(broken_files "")
foreach(folder IN LISTS folders)
  list(TRANSFORM sources_glob PREPEND "${root}/${folder}/" OUTPUT_VARIABLE globs)
  file(GLOB_RECURSE files ${globs})
  list(SORT files)
  foreach(path IN LISTS files)
    file(RELATIVE_PATH rel "${root}" "${path}")
    file(STRINGS "${path}" source)
    set(calls "")
    foreach(text IN LISTS source)
      # Comments and string literals hold words, not calls.
      string(REGEX REPLACE "\"([^\"\\\\]|\\\\.)*\"" "\"\"" text "${text}")
      string(REGEX REPLACE "//.*$" "" text "${text}")
      while(text MATCHES "${call_regex}")
        list(APPEND calls "${CMAKE_MATCH_2}")
        string(FIND "${text}" "${CMAKE_MATCH_0}" at)
        string(LENGTH "${CMAKE_MATCH_0}" length)
        math(EXPR at "${at} + ${length}")
        string(SUBSTRING "${text}" ${at} -1 text)
      endwhile()
      if(text MATCHES "${stream_regex}")
        list(APPEND calls "${CMAKE_MATCH_2}")
      endif()
    endforeach()
    set(seen "")
    foreach(call IN LISTS calls)
      if(call IN_LIST seen)
        continue()
      endif()
      list(APPEND seen "${call}")
      set(count 0)
      foreach(other IN LISTS calls)
        if(other STREQUAL call)
          math(EXPR count "${count} + 1")
        endif()
      endforeach()
      string(MAKE_C_IDENTIFIER "${rel}_${call}" key)
      if(NOT DEFINED allowed_${key})
        set(allowed_${key} 0)
      endif()
      if(count GREATER allowed_${key})
        string(APPEND breaks "  ${rel}: ${count} ${call} call(s), ${allowed_${key}} allowed; open it through the gate (win::OpenNamedFile)\n")
        list(APPEND broken_files "${rel}")
      endif()
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES broken_files)

if(DEFINED EXPECTED)
  string(REPLACE "," ";" expected "${EXPECTED}")
  list(SORT expected)
  list(SORT broken_files)
  if(NOT broken_files STREQUAL expected)
    message(FATAL_ERROR "check_gate: expected bypasses in [${expected}], found [${broken_files}]:\n${breaks}")
  endif()
  message(STATUS "check_gate: found exactly the expected bypasses")
elseif(breaks)
  message(FATAL_ERROR "check_gate: files opened by a name past the gate:\n${breaks}")
else()
  message(STATUS "check_gate: every file opened by a name passes the gate or is listed")
endif()
