# Sources are found by folder, so adding a file never means editing a build file.

# corvane_collect(VAR dir [EXCLUDE path...]): every .cpp and .h under dir.
function(corvane_collect var dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
  foreach(ex IN LISTS ARG_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${ex}(/|$)")
  endforeach()
  set(${var} "${found}" PARENT_SCOPE)
endfunction()

# A static library, or an interface one while its folder holds no .cpp yet.
function(corvane_library name sources)
  set(cpp "${sources}")
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(cpp)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    set(CORVANE_LINK_KIND PUBLIC PARENT_SCOPE)
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    set(CORVANE_LINK_KIND INTERFACE PARENT_SCOPE)
  endif()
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
