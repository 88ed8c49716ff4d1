# The game's own sources, one list for the native and the browser build: every
# folder of src/ but the engine (platform/) and the app (app/), so a new stage
# folder is built by both without an edit here. Expects RINGSMITH_SRC (the src dir).
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS ${RINGSMITH_SRC}/*.cpp)
list(FILTER GAME_SOURCES EXCLUDE REGEX "^${RINGSMITH_SRC}/(platform|app)/")
