# The browser build of the game: the same layers and front end as the desktop, one executable
# whose .js/.wasm/.data and page files land in <build>/site, ready to serve.
file(GLOB _sdl_srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/platform/sdl/*.cpp")
add_library(hexodus_sdl STATIC ${_sdl_srcs})
target_include_directories(hexodus_sdl PUBLIC "${CMAKE_SOURCE_DIR}/src")
target_link_libraries(hexodus_sdl PUBLIC hexodus_web_sdl ${THIRD_PARTY})

set(HEXODUS_SITE "${CMAKE_BINARY_DIR}/site")
file(GLOB _app_srcs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/app/*.cpp")
add_executable(hexodus ${_app_srcs}
                       "${CMAKE_SOURCE_DIR}/web/src/WebExports.cpp")
hexodus_link(hexodus)
target_link_libraries(hexodus PRIVATE CLI11::CLI11 hexodus_sdl)
target_compile_definitions(hexodus PRIVATE HEXODUS_HAVE_SDL=1)
set_target_properties(hexodus PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${HEXODUS_SITE}" SUFFIX ".js")

# The fonts the desktop build ships (tools/fonts), cut to the characters the game shows.
set(_fonts "${CMAKE_BINARY_DIR}/fonts")
file(GLOB_RECURSE _font_texts CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/Resources/ui/*.json")
list(APPEND _font_texts "${CMAKE_SOURCE_DIR}/assets/Resources/refdata/language.txt")
set(_fonts_stamp "${CMAKE_BINARY_DIR}/fonts.stamp")
# Debian's python3, which carries fonttools (another python3 on PATH may not).
find_program(HEXODUS_FONT_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
# Emptied first: everything in the folder is packed into the page.
add_custom_command(OUTPUT "${_fonts_stamp}"
  COMMAND ${CMAKE_COMMAND} -E rm -rf "${_fonts}"
  COMMAND "${HEXODUS_FONT_PYTHON}" "${CMAKE_SOURCE_DIR}/tools/fonts/subset_fonts.py" "${CMAKE_SOURCE_DIR}/assets" "${_fonts}"
  COMMAND ${CMAKE_COMMAND} -E touch "${_fonts_stamp}"
  DEPENDS "${CMAKE_SOURCE_DIR}/tools/fonts/subset_fonts.py" ${_font_texts}
  COMMENT "Cutting the fonts down to the game's texts"
  VERBATIM)
add_custom_target(hexodus_web_fonts DEPENDS "${_fonts_stamp}")
add_dependencies(hexodus hexodus_web_fonts)

# The assets as the page packs them: the same files, JSON without its indentation (web/pack_assets.py).
set(_assets "${CMAKE_BINARY_DIR}/assets")
file(GLOB_RECURSE _asset_files CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/assets/Resources/*" "${CMAKE_SOURCE_DIR}/assets/Scenes/*")
set(_assets_stamp "${CMAKE_BINARY_DIR}/assets.stamp")
add_custom_command(OUTPUT "${_assets_stamp}"
  COMMAND "${HEXODUS_FONT_PYTHON}" "${CMAKE_SOURCE_DIR}/web/pack_assets.py" "${_assets}"
          "${CMAKE_SOURCE_DIR}/assets/Resources" "${CMAKE_SOURCE_DIR}/assets/Scenes"
          "${CMAKE_SOURCE_DIR}/assets/desktop/hexodus-64.png@desktop/hexodus-64.png"
  COMMAND ${CMAKE_COMMAND} -E touch "${_assets_stamp}"
  DEPENDS "${CMAKE_SOURCE_DIR}/web/pack_assets.py" ${_asset_files} "${CMAKE_SOURCE_DIR}/assets/desktop/hexodus-64.png"
  COMMENT "Packing the assets for the page"
  VERBATIM)
add_custom_target(hexodus_web_assets DEPENDS "${_assets_stamp}")
add_dependencies(hexodus hexodus_web_assets)

target_link_options(hexodus PRIVATE
  -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
  -sENVIRONMENT=web -sFORCE_FILESYSTEM=1 -lidbfs.js
  "--js-library=${CMAKE_SOURCE_DIR}/web/src/sdl_deps.js" "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=['hexodus_sdl_deps']"
  "-sEXPORTED_FUNCTIONS=['_main','_hexodus_state_json','_hexodus_char_point']"
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS','MEMFS','ccall','UTF8ToString','addRunDependency','removeRunDependency']"
  "--preload-file=${_assets}@/assets"
  "--preload-file=${_fonts}@/fonts")
set_property(TARGET hexodus APPEND PROPERTY LINK_DEPENDS "${_fonts_stamp}" "${_assets_stamp}"
                                                       "${CMAKE_SOURCE_DIR}/web/src/sdl_deps.js")

# The page beside the program, copied on every build: an edit of the page alone relinks nothing.
file(GLOB _page CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/web/page/*")
add_custom_target(hexodus_page ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory "${HEXODUS_SITE}"
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${_page} "${HEXODUS_SITE}/"
  COMMAND ${CMAKE_COMMAND} -E copy_directory "${CMAKE_SOURCE_DIR}/web/icons" "${HEXODUS_SITE}/icons"
  VERBATIM)
