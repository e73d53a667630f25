// Who drives the frames. On the desktop the front end loops itself and paces the frames; in a
// browser the page calls one frame per display refresh, and a loop that never returned would
// freeze the tab.
#pragma once

#include <functional>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace platform {

#ifdef __EMSCRIPTEN__
inline constexpr bool kHostPacesFrames = true;
#else
inline constexpr bool kHostPacesFrames = false;
#endif

// Calls frame() until it returns false. On the desktop that is a plain loop and the call
// returns. In a browser the page calls frame() from its animation frames and this call never
// returns: the caller's stack stays as it is (what it holds stays alive) while the page runs.
inline void RunFrames(std::function<bool()> frame) {
#ifdef __EMSCRIPTEN__
  static std::function<bool()> current;
  current = std::move(frame);
  emscripten_set_main_loop(
      [] {
        if (!current()) emscripten_cancel_main_loop();
      },
      0, true);
#else
  while (frame()) {
  }
#endif
}

}  // namespace platform
