# Third-party libraries of the browser build. The C libraries (SDL2 and its companions, freetype,
# SQLite) come from the prefix web/deps.sh builds from Debian's sources; the header-only ones
# (fmt, nlohmann-json, CLI11) are the system's, with only their own folders visible: the rest of
# /usr/include is the desktop's and must not leak into a wasm build. Emscripten's own SDL2 (a
# "ports" download) and its sysroot CMake configs are never looked at.
if(NOT HEXODUS_WEB_PREFIX OR NOT EXISTS "${HEXODUS_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "HEXODUS_WEB_PREFIX must name the prefix web/deps.sh printed")
endif()

# Compiler gaps of libc++ 13 (<coroutine>, floating-point <charconv>) are filled from here.
include_directories(BEFORE "${CMAKE_SOURCE_DIR}/web/compat")
# The browser's own exception handling: no JavaScript trampoline around every call that may
# throw, smaller code that compiles and runs faster. (Without any exception flag the first throw
# aborts the page.) Freetype's setjmp/longjmp uses it too, as the libraries were built (deps.sh).
add_compile_options(-fwasm-exceptions -sSUPPORT_LONGJMP=wasm -Wno-deprecated-experimental-coroutine)
add_link_options(-fwasm-exceptions -sSUPPORT_LONGJMP=wasm)

set(_hdr "${CMAKE_BINARY_DIR}/web-include")
file(MAKE_DIRECTORY "${_hdr}")
foreach(d nlohmann fmt CLI)
  if(NOT EXISTS "/usr/include/${d}")
    message(FATAL_ERROR "/usr/include/${d} missing: install nlohmann-json3-dev libfmt-dev libcli11-dev")
  endif()
  file(CREATE_LINK "/usr/include/${d}" "${_hdr}/${d}" SYMBOLIC)
endforeach()

add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_hdr}")
# Debian's fmt config points at the desktop library: fmt in its header-only mode instead.
add_library(fmt::fmt INTERFACE IMPORTED)
set_target_properties(fmt::fmt PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_hdr}"
                                          INTERFACE_COMPILE_DEFINITIONS FMT_HEADER_ONLY=1)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_hdr}")

add_library(SQLite::SQLite3 STATIC IMPORTED)
set_target_properties(SQLite::SQLite3 PROPERTIES IMPORTED_LOCATION "${HEXODUS_WEB_PREFIX}/lib/libsqlite3.a"
                                                 INTERFACE_INCLUDE_DIRECTORIES "${HEXODUS_WEB_PREFIX}/include")

# SDL2 and companions as plain archives, in link order.
set(_sdl_libs)
foreach(l SDL2_mixer SDL2_image SDL2_ttf freetype SDL2)
  set(a "${HEXODUS_WEB_PREFIX}/lib/lib${l}.a")
  if(NOT EXISTS "${a}")
    message(FATAL_ERROR "${a} missing: run web/deps.sh")
  endif()
  list(APPEND _sdl_libs "${a}")
endforeach()
add_library(hexodus_web_sdl INTERFACE)
target_include_directories(hexodus_web_sdl SYSTEM INTERFACE "${HEXODUS_WEB_PREFIX}/include/SDL2"
                                                             "${HEXODUS_WEB_PREFIX}/include")
target_link_libraries(hexodus_web_sdl INTERFACE ${_sdl_libs})

# The game's layers link as whole archives (see hexodus_link); emscripten's wasm-ld knows the
# flags, CMake's platform file for it does not.
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE "LINKER:--whole-archive" "<LINK_ITEM>" "LINKER:--no-whole-archive")
set(CMAKE_CXX_LINK_LIBRARY_USING_WHOLE_ARCHIVE_SUPPORTED TRUE)
