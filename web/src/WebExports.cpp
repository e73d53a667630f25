// What the browser build adds to the game: where its files are in the page's file system, and
// the state snapshot for the page (the same JSON as --state-out).
#include <emscripten.h>

#include <cstdlib>
#include <string>

#include "core/GameHost.h"
#include "engine/engine.h"
#include "engine/screen.h"
#include "driver/PlayDriver.h"
#include "platform/sdl/Draw.h"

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

// Where on a canvas of cssWidth x cssHeight the character on tile (x, y) can be tapped, as
// {"x":..,"y":..} in CSS pixels, or null (no such character, or covered). For the browser tests,
// which tap like a player: through the real mouse and touch events.
extern "C" EMSCRIPTEN_KEEPALIVE const char* hexodus_char_point(int x, int y, int cssWidth, int cssHeight) {
  static std::string text;
  nlohmann::ordered_json j = nullptr;
  auto* e = engine::Engine::CurrentOrNull();
  if (auto p = PlayDriver::CharScreenPoint({x, y}); p && e) {
    auto& screen = e->Get<engine::Screen>();
    auto view = platform::ViewMap::Fit(cssWidth, cssHeight, float(screen.width()), float(screen.height()));
    SDL_FPoint out = view.Out(p->x, p->y);
    j = {{"x", out.x}, {"y", out.y}};
  }
  text = j.dump();
  return text.c_str();
}
