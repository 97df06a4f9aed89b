# Run by `cmake --install`: refreshes the desktop's caches under the prefix, so
# the desktop finds the pack type, the entry's types and its "corvane" links,
# and the icon without a new session. A staged install (DESTDIR) leaves that
# to the system's packaging; a missing tool is passed over.
if(NOT "$ENV{DESTDIR}" STREQUAL "")
  return()
endif()
set(share "${CMAKE_INSTALL_PREFIX}/${CORVANE_INSTALL_DATADIR}")
foreach(step "update-mime-database;${share}/mime" "update-desktop-database;-q;${share}/applications"
             "gtk-update-icon-cache;-q;-t;${share}/icons/hicolor")
  list(POP_FRONT step tool)
  find_program(tool_path ${tool} NO_CACHE)
  if(tool_path)
    list(JOIN step " " arguments)
    message(STATUS "Refreshing: ${tool} ${arguments}")
    execute_process(COMMAND ${tool_path} ${step})
  endif()
  unset(tool_path)
endforeach()
