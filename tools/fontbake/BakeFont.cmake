# ringsmith_bake_font(BAKER OUT): the rule that bakes the game's text atlas into the
# C++ source OUT with the baker executable BAKER, from the game's font and the
# characters in its sources and scene file. The native and browser builds both use it.
set(RINGSMITH_FONT /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf CACHE FILEPATH "the font the text atlas is baked from")

function(ringsmith_bake_font baker out)
  get_filename_component(root ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../.. ABSOLUTE)
  file(GLOB_RECURSE texts CONFIGURE_DEPENDS ${root}/src/*.cpp ${root}/src/*.h)
  list(APPEND texts ${root}/assets/scene.json)
  add_custom_command(OUTPUT ${out}
    COMMAND ${baker} ${RINGSMITH_FONT} ${out} ${texts}
    DEPENDS ${baker} ${RINGSMITH_FONT} ${texts}
    COMMENT "Baking the text atlas"
    VERBATIM)
endfunction()
