// The class-wide slot of a manager object (the game's, the SDK layer's and the board's singleton
// bases all keep theirs here): created on first use and kept for the rest of the process. It is
// deliberately never freed at exit (managers hold engine objects that must not be torn down after
// the engine); the reset registry empties it so a test can boot a fresh game. `Tag` tells the
// bases apart, so each keeps its own slot per class.
#pragma once

#include "engine/engine.h"

namespace engine {

template <class T, class Tag>
struct InstanceSlot {
  static inline T* instance = nullptr;
  static inline const AutoReset reset{[] {
    T* old = instance;
    instance = nullptr;
    delete old;
  }};
  static T& Get() {
    (void)&reset;  // odr-use: the reset registers itself at start-up
    if (!instance) instance = new T();
    return *instance;
  }
  static bool Exists() { return instance != nullptr; }
};

}  // namespace engine
