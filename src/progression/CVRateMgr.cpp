/*
 * Passes both rating requests to the current native bridge as method names on one class path,
 * without arguments.
 */
#include "progression/CVRateMgr.h"

#include "engine/bridge.h"

namespace Corvalt::Bundles::RateGame {

void CVRateMgr::ShowRate() { engine::NativeBridge::Current().Call(RoutinesClassPath, "ShowRate"); }

void CVRateMgr::ShowJumpRate() { engine::NativeBridge::Current().Call(RoutinesClassPath, "ShowJumpRate"); }

}  // namespace Corvalt::Bundles::RateGame
