// The play's part of the exit snapshot: level numbers, moves, status, items, the tap state and
// every character of the level on screen.
#pragma once

#include <nlohmann/json.hpp>

namespace PlayState {

nlohmann::ordered_json Snapshot();
// Adds Snapshot to the exit snapshot, from the moment the game flow has started (once per run is
// enough; repeating is harmless).
void Register();

}  // namespace PlayState
