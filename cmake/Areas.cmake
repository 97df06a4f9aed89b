# One library per area of the README's ```layers block, linked only to the
# areas on lower lines. Areas are shared libraries linked with --no-undefined,
# so a call from an area to one on its own line or above finds no definition
# and the link fails: the linker holds the order as the layer check does for
# includes.

include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/Sources.cmake)

# corvane_read_layers(readme): sets CORVANE_AREAS (lowest first) and, for each
# area, CORVANE_AREA_LINE_<area> (its line, 0 the lowest) in the caller's scope.
function(corvane_read_layers readme)
  file(READ ${readme} text)
  string(FIND "${text}" "```layers\n" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "${readme} has no ```layers block")
  endif()
  math(EXPR start "${start} + 10")
  string(SUBSTRING "${text}" ${start} -1 text)
  string(FIND "${text}" "\n```" end)
  string(SUBSTRING "${text}" 0 ${end} block)
  string(REPLACE ";" "," block "${block}")
  string(REPLACE "\n" ";" lines "${block}")
  set(areas "")
  set(line_no 0)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    string(REGEX MATCHALL "[^ \t]+" words "${line}")
    if(NOT words)
      continue()
    endif()
    foreach(area IN LISTS words)
      list(APPEND areas ${area})
      set(CORVANE_AREA_LINE_${area} ${line_no} PARENT_SCOPE)
    endforeach()
    math(EXPR line_no "${line_no} + 1")
  endforeach()
  set(CORVANE_AREAS "${areas}" PARENT_SCOPE)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${readme})
endfunction()

# The target of an area: corvane_core_model for core/model.
function(corvane_area_target var area)
  string(REPLACE "/" "_" name "corvane_${area}")
  set(${var} ${name} PARENT_SCOPE)
endfunction()

# corvane_add_areas(README file SOURCE_DIR dir [PROGRAM area name]): one
# target per area over the sources of its folder (those of a nested area
# excepted). The PROGRAM area becomes the executable `name`. An area without a
# .cpp yet is an interface library. Sets CORVANE_AREAS, CORVANE_AREA_LIBRARIES
# (the shared ones) and CORVANE_AREA_SOURCES_<area>. A source in no area stops
# the configure.
function(corvane_add_areas)
  cmake_parse_arguments(ARG "" "README;SOURCE_DIR" "PROGRAM" ${ARGN})
  corvane_read_layers(${ARG_README})
  set(CORVANE_AREAS "${CORVANE_AREAS}" PARENT_SCOPE)
  set(program_area "")
  if(ARG_PROGRAM)
    list(GET ARG_PROGRAM 0 program_area)
    list(GET ARG_PROGRAM 1 program_name)
  endif()

  corvane_collect(unclaimed ${ARG_SOURCE_DIR})
  set(libraries "")
  foreach(area IN LISTS CORVANE_AREAS)
    set(CORVANE_AREA_LINE_${area} ${CORVANE_AREA_LINE_${area}} PARENT_SCOPE)
    set(nested "")
    foreach(other IN LISTS CORVANE_AREAS)
      string(FIND "${other}" "${area}/" at)
      if(at EQUAL 0)
        list(APPEND nested ${ARG_SOURCE_DIR}/${other})
      endif()
    endforeach()
    corvane_collect(sources ${ARG_SOURCE_DIR}/${area} EXCLUDE ${nested})
    if(sources)
      list(REMOVE_ITEM unclaimed ${sources})
    endif()
    set(CORVANE_AREA_SOURCES_${area} "${sources}" PARENT_SCOPE)

    set(below "")
    foreach(other IN LISTS CORVANE_AREAS)
      if(CORVANE_AREA_LINE_${other} LESS CORVANE_AREA_LINE_${area})
        corvane_area_target(t ${other})
        list(APPEND below ${t})
      endif()
    endforeach()

    set(cpp "${sources}")
    list(FILTER cpp INCLUDE REGEX "\\.cpp$")
    if(area STREQUAL program_area)
      add_executable(${program_name} ${sources})
      target_link_libraries(${program_name} PRIVATE ${below})
      continue()
    endif()
    corvane_area_target(target ${area})
    if(cpp)
      add_library(${target} SHARED ${sources})
      list(APPEND libraries ${target})
      target_include_directories(${target} PUBLIC ${ARG_SOURCE_DIR})
      target_link_libraries(${target} PUBLIC ${below})
      # Clang leaves a sanitizer's runtime out of shared libraries, whose links
      # could then never be complete; GCC links it in.
      if(NOT (CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND
              ("${CMAKE_CXX_FLAGS}" MATCHES "-fsanitize" OR CORVANE_FUZZ OR CORVANE_ASAN_UBSAN OR CORVANE_TSAN)))
        target_link_options(${target} PRIVATE LINKER:--no-undefined)
      endif()
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        # Calls inside one library stay direct and inlinable, as in a static build.
        target_compile_options(${target} PRIVATE -fno-semantic-interposition)
      endif()
      set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
    else()
      add_library(${target} INTERFACE ${sources})
      target_include_directories(${target} INTERFACE ${ARG_SOURCE_DIR})
      target_link_libraries(${target} INTERFACE ${below})
    endif()
  endforeach()

  set(CORVANE_AREA_LIBRARIES "${libraries}" PARENT_SCOPE)
  if(unclaimed)
    list(JOIN unclaimed "\n  " shown)
    message(FATAL_ERROR "These sources are in no area of ${ARG_README}'s layers block:\n  ${shown}")
  endif()
endfunction()

# corvane_add_layer_check(TOOL target README file SOURCE_DIR dir): a step of
# the default build that runs the layer check over every source, again
# whenever one changes; an include breaking the order fails the build.
function(corvane_add_layer_check)
  cmake_parse_arguments(ARG "" "TOOL;README;SOURCE_DIR" "" ${ARGN})
  file(GLOB_RECURSE checked CONFIGURE_DEPENDS ${ARG_SOURCE_DIR}/*.h ${ARG_SOURCE_DIR}/*.hh
    ${ARG_SOURCE_DIR}/*.hpp ${ARG_SOURCE_DIR}/*.hxx ${ARG_SOURCE_DIR}/*.inl ${ARG_SOURCE_DIR}/*.ipp
    ${ARG_SOURCE_DIR}/*.tpp ${ARG_SOURCE_DIR}/*.cpp ${ARG_SOURCE_DIR}/*.cc ${ARG_SOURCE_DIR}/*.cxx
    ${ARG_SOURCE_DIR}/*.c)
  set(stamp ${CMAKE_BINARY_DIR}/layer_check.stamp)
  if(TARGET ${ARG_TOOL})
    set(tool $<TARGET_FILE:${ARG_TOOL}>)
  else()
    set(tool ${ARG_TOOL})
  endif()
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${tool} ${ARG_README} ${ARG_SOURCE_DIR} ${stamp}
    DEPENDS ${ARG_TOOL} ${ARG_README} ${checked}
    COMMENT "Checking the layer order of the includes"
    VERBATIM)
  add_custom_target(layer_check ALL DEPENDS ${stamp})
endfunction()
