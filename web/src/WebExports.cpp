// What the browser build adds to the game: where its files are in the page's file system, and
// the state snapshot for the page (the same JSON as --state-out).
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "core/GameHost.h"

namespace {
// Before main: the assets and fonts are packed into the page's file system at these folders.
struct WebPaths {
  WebPaths() {
    setenv("HEXODUS_ASSETS", "/assets", 0);
    setenv("HEXODUS_FONT_DIR", "/fonts", 0);
  }
} g_webPaths;
}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* hexodus_state_json() {
  static std::string text;
  text = StateOut::Collect().dump(2);
  return text.c_str();
}
