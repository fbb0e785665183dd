# Checks that the arrows between the source folders point down:
#  - the writer core (pdf/core) includes nothing from the layers above it (pdf/graphics,
#    pdf/text, pdf/interactive, pdf/import); those layers hook in through the interfaces
#    the core defines;
#  - a public header (include/) includes no platform stand-in header (platform/<name>/),
#    so the libraries' users never depend on the stand-ins.
#
#   cmake -DSOURCE_DIR=<tree> [-DEXPECTED=<file,file...>] -P check_layering.cmake
#
# Without EXPECTED the check fails on any break. With EXPECTED it fails unless exactly
# the listed files (relative to SOURCE_DIR) break a rule, which lets a test prove that
# the check catches what it should.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE_DIR OR NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "check_layering: SOURCE_DIR must name the source tree")
endif()
get_filename_component(root "${SOURCE_DIR}" ABSOLUTE)

set(upper_layers graphics text interactive import)
set(sources_glob *.h *.hpp *.c *.cc *.cpp *.inc)

# The includes of one file as a list of "<name>" entries, quoted and angled alike.
function(read_includes file out)
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  set(names "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      list(APPEND names "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${out} "${names}" PARENT_SCOPE)
endfunction()

# The path of `name` relative to the tree when it resolves beside `file` or under one of
# `dirs`; empty when it resolves nowhere in the tree (a system header).
function(resolve file name dirs out)
  get_filename_component(here "${file}" DIRECTORY)
  foreach(dir IN ITEMS "${here}" ${dirs})
    get_filename_component(candidate "${dir}/${name}" ABSOLUTE)
    if(EXISTS "${candidate}" AND NOT IS_DIRECTORY "${candidate}")
      file(RELATIVE_PATH rel "${root}" "${candidate}")
      set(${out} "${rel}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# The source files below `folder` of the tree, sorted.
function(sources_under folder out)
  list(TRANSFORM sources_glob PREPEND "${root}/${folder}/" OUTPUT_VARIABLE globs)
  file(GLOB_RECURSE files ${globs})
  list(SORT files)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

set(breaks "")
set(broken_files "")

# The writer core.
sources_under(pdf/core core_files)
foreach(file IN LISTS core_files)
  file(RELATIVE_PATH rel_file "${root}" "${file}")
  read_includes("${file}" names)
  foreach(name IN LISTS names)
    resolve("${file}" "${name}" "${root}/pdf" target)
    foreach(layer IN LISTS upper_layers)
      if(name MATCHES "^${layer}/" OR target MATCHES "^pdf/${layer}/")
        list(APPEND breaks "${rel_file}: includes \"${name}\" from pdf/${layer}")
        list(APPEND broken_files "${rel_file}")
      endif()
    endforeach()
  endforeach()
endforeach()

# The public headers.
file(GLOB platform_dirs LIST_DIRECTORIES true "${root}/platform/*")
set(stand_in_dirs "")
foreach(dir IN LISTS platform_dirs)
  if(IS_DIRECTORY "${dir}")
    list(APPEND stand_in_dirs "${dir}")
  endif()
endforeach()
sources_under(include public_files)
foreach(file IN LISTS public_files)
  file(RELATIVE_PATH rel_file "${root}" "${file}")
  read_includes("${file}" names)
  foreach(name IN LISTS names)
    # A header of the public folder itself wins, as it does for the compiler.
    resolve("${file}" "${name}" "${root}/include" public_target)
    if(public_target MATCHES "^include/")
      continue()
    endif()
    resolve("${file}" "${name}" "${stand_in_dirs}" target)
    if(target MATCHES "^platform/")
      list(APPEND breaks "${rel_file}: includes \"${name}\" from ${target}")
      list(APPEND broken_files "${rel_file}")
    endif()
  endforeach()
endforeach()

list(REMOVE_DUPLICATES broken_files)
list(SORT broken_files)
if(DEFINED EXPECTED)
  string(REPLACE "," ";" expected "${EXPECTED}")
  list(SORT expected)
  if(NOT broken_files STREQUAL expected)
    message(FATAL_ERROR "check_layering: expected breaks in [${expected}], found [${broken_files}]")
  endif()
  message(STATUS "check_layering: the breaks found are the expected ones")
elseif(breaks)
  list(JOIN breaks "\n  " text)
  message(FATAL_ERROR "Layering broken (arrows must point down):\n  ${text}")
else()
  message(STATUS "check_layering: pdf/core and include/ depend only downwards")
endif()
