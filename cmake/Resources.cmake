# The application's data files go to share/corvane in the build tree, where a
# program in build/bin (or build/tests, build/bench) finds them as it would
# beside an installed prefix: every file of resources/, and the Polyglot book
# of Debian's gnuchess-book package as "Book.bin".
set(CORVANE_RESOURCE_OUT ${CMAKE_BINARY_DIR}/share/corvane)
# Subfolders (Pieces/<set>, Boards) keep their place.
file(GLOB_RECURSE corvane_resource_files CONFIGURE_DEPENDS RELATIVE ${CMAKE_SOURCE_DIR}/resources
  ${CMAKE_SOURCE_DIR}/resources/*)
set(corvane_resource_outputs "")
foreach(res_name IN LISTS corvane_resource_files)
  add_custom_command(OUTPUT ${CORVANE_RESOURCE_OUT}/${res_name}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/resources/${res_name}
      ${CORVANE_RESOURCE_OUT}/${res_name}
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/${res_name} VERBATIM)
  list(APPEND corvane_resource_outputs ${CORVANE_RESOURCE_OUT}/${res_name})
endforeach()

find_file(CORVANE_POLYGLOT_BOOK book.bin PATHS /usr/share/games/gnuchess NO_DEFAULT_PATH NO_CACHE)
if(CORVANE_POLYGLOT_BOOK)
  add_custom_command(OUTPUT ${CORVANE_RESOURCE_OUT}/Book.bin
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CORVANE_POLYGLOT_BOOK} ${CORVANE_RESOURCE_OUT}/Book.bin
    DEPENDS ${CORVANE_POLYGLOT_BOOK} VERBATIM)
  list(APPEND corvane_resource_outputs ${CORVANE_RESOURCE_OUT}/Book.bin)
else()
  message(WARNING "No Polyglot book: install gnuchess-book (scripts/setup does) and configure again")
endif()

add_custom_target(corvane_resources ALL DEPENDS ${corvane_resource_outputs})
