# The application looks for its engine beside itself, as helpers/stockfish.
# Development builds link it to the system's engine found at configure time.
find_program(CORVANE_SYSTEM_STOCKFISH stockfish PATHS /usr/games NO_CACHE)
if(CORVANE_SYSTEM_STOCKFISH)
  file(MAKE_DIRECTORY ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/helpers)
  file(CREATE_LINK ${CORVANE_SYSTEM_STOCKFISH}
    ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/helpers/stockfish SYMBOLIC)
endif()
