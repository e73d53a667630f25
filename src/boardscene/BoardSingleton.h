// Class-wide instance of a board manager (KelTools, MapMgr): made on first use, kept for the
// run, and dropped by the engine's reset registry so a test can boot a fresh game.
// The board's scene side stands below the game's core, so it keeps its own base instead of the
// core singleton base, on the same slot; the calling convention is the same: `MapMgr::Instance()`.
#pragma once

#include "engine/instance_slot.h"

template <class T>
class BoardSingleton {
 public:
  static T& Instance() { return engine::InstanceSlot<T, BoardSingleton>::Get(); }

 protected:
  BoardSingleton() = default;
  BoardSingleton(const BoardSingleton&) = delete;
  BoardSingleton& operator=(const BoardSingleton&) = delete;
};
