// Class-wide instance of a board manager (KelTools, MapMgr): made on first use, kept for the
// run, and dropped by the engine's reset registry so a test can boot a fresh game.
// The board layer stands below the game's core, so it keeps its own small slot instead of the
// core singleton base; the calling convention is the same: `MapMgr::Instance()`.
#pragma once

#include "engine/engine.h"

template <class T>
class BoardSingleton {
 public:
  static T& Instance() {
    (void)&reset_;  // odr-use so the reset registers at start-up
    if (!instance_) instance_ = new T();
    return *instance_;
  }

 protected:
  BoardSingleton() = default;
  BoardSingleton(const BoardSingleton&) = delete;
  BoardSingleton& operator=(const BoardSingleton&) = delete;

 private:
  // Never freed at exit: managers may hold engine objects that must not outlive the engine.
  static inline T* instance_ = nullptr;
  static inline const engine::AutoReset reset_{[] {
    T* old = instance_;
    instance_ = nullptr;
    delete old;
  }};
};
