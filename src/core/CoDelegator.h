// The persistent host of delayed routines: it sits on the start-up object, which survives scene
// changes, so a routine started here outlives whatever asked for it.
//
//   CoDelegator::Coroutine(LoadRoutine(...), "LoadRoutine");
//   CoDelegator::StopCoroutineEx("LoadRoutine");
#pragma once

#include <string>

#include "core/CVSingleton.h"
#include "core/Singleton.h"
#include "engine/routine.h"

class CoDelegator : public SingletonMonoBehavior<CoDelegator> {
 public:
  // Starts `routine` on the runner; `name` is what a stop by name matches (the routine's
  // method name, by convention).
  static engine::RoutineHandle Coroutine(engine::Routine routine, std::string name = "");
  static void StopCoroutineEx(const engine::Routine& routine);
  static void StopCoroutineEx(const engine::RoutineHandle& handle);
  static void StopCoroutineEx(const std::string& name);
};

namespace Corvalt::Bundles::Internal {

// The SDK layer's own routine runner, with the same four operations.
class CVCoDelegator : public SingletonMonoBehavior<CVCoDelegator> {
 public:
  static engine::RoutineHandle Coroutine(engine::Routine routine, std::string name = "");
  static void StopCoroutineEx(const engine::Routine& routine);
  static void StopCoroutineEx(const engine::RoutineHandle& handle);
  static void StopCoroutineEx(const std::string& name);
};

}  // namespace Corvalt::Bundles::Internal
