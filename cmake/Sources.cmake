# Sources are found by folder, so adding a file never means editing a build file.

# corvane_collect(VAR dir [EXCLUDE dir...]): every .cpp and header (.h, .hpp,
# .inl) under dir; folders are absolute or under the source root.
function(corvane_collect var dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  cmake_path(ABSOLUTE_PATH dir BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h ${dir}/*.hpp ${dir}/*.inl)
  foreach(ex IN LISTS ARG_EXCLUDE)
    cmake_path(ABSOLUTE_PATH ex BASE_DIRECTORY ${CMAKE_SOURCE_DIR})
    list(FILTER found EXCLUDE REGEX "^${ex}(/|$)")
  endforeach()
  set(${var} "${found}" PARENT_SCOPE)
endfunction()

# Qt's automoc does not notice files that a glob adds to a target after the
# first configure; a list of the target's files, rewritten only when it
# changes, makes it run again.
function(corvane_autogen_tracks_sources target sources)
  set(list_file ${CMAKE_BINARY_DIR}/sources/${target}.txt)
  string(REPLACE ";" "\n" content "${sources}")
  file(CONFIGURE OUTPUT ${list_file} CONTENT "${content}\n")
  set_property(TARGET ${target} APPEND PROPERTY AUTOGEN_TARGET_DEPENDS ${list_file})
endfunction()
