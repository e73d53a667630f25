// Who drives the frames. On the desktop the front end loops itself and paces the frames; in a
// browser the page calls one frame per display refresh, and a loop that never returned would
// freeze the tab.
#pragma once

#include <functional>
#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include "engine/log.h"
#endif

namespace platform {

#ifdef __EMSCRIPTEN__
inline constexpr bool kHostPacesFrames = true;
#else
inline constexpr bool kHostPacesFrames = false;
#endif

// Calls frame() until it returns false. On the desktop that is a plain loop and the call
// returns once the loop is over. In a browser the page calls frame() from its animation frames
// and this call returns at once, before the first of them: frame() must own what it uses, and
// the caller's stack is gone by the time it runs. (The loop is not "simulated" by throwing out
// of main: with the browser's exception handling a throw runs the destructors on its way.)
inline void RunFrames(std::function<bool()> frame) {
#ifdef __EMSCRIPTEN__
  static std::function<bool()> current;
  current = std::move(frame);
  emscripten_set_main_loop(
      [] {
        bool more = current();
        // The frame's log lines, before the page next copies the files to IndexedDB.
        engine::Log::Flush();
        if (!more) emscripten_cancel_main_loop();
      },
      0, false);
#else
  while (frame()) {
  }
#endif
}

}  // namespace platform
