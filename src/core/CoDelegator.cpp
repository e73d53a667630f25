/*
 * Registers the two routine hosts and forwards their starts and stops to the engine's Coroutines
 * service. A start and a stop by name pass the host's own instance along, while a stop by routine
 * or by handle needs no host.
 */
#include "core/CoDelegator.h"

#include "engine/engine.h"
#include "engine/registry.h"

HEXODUS_COMPONENT(CoDelegator);
namespace cvi = Corvalt::Bundles::Internal;
HEXODUS_COMPONENT_NAMED(cvi::CVCoDelegator, "CVCoDelegator");

namespace {
// Asked for on each call and not kept, because a new boot replaces the engine and its services.
engine::Coroutines& routines() { return engine::engine().Get<engine::Coroutines>(); }
}  // namespace

engine::RoutineHandle CoDelegator::Coroutine(engine::Routine routine, std::string name) {
  return routines().Start(&Instance(), std::move(routine), std::move(name));
}
void CoDelegator::StopCoroutineEx(const engine::Routine& routine) { routines().Stop(routine); }
void CoDelegator::StopCoroutineEx(const engine::RoutineHandle& handle) { routines().Stop(handle); }
void CoDelegator::StopCoroutineEx(const std::string& name) { routines().Stop(&Instance(), name); }

namespace Corvalt::Bundles::Internal {

engine::RoutineHandle CVCoDelegator::Coroutine(engine::Routine routine, std::string name) {
  return routines().Start(&Instance(), std::move(routine), std::move(name));
}
void CVCoDelegator::StopCoroutineEx(const engine::Routine& routine) { routines().Stop(routine); }
void CVCoDelegator::StopCoroutineEx(const engine::RoutineHandle& handle) { routines().Stop(handle); }
void CVCoDelegator::StopCoroutineEx(const std::string& name) { routines().Stop(&Instance(), name); }

}  // namespace Corvalt::Bundles::Internal
