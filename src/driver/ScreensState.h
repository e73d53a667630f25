// The screens' part of the exit snapshot (--state-out): the tutorial's flags and pointer, what
// the main panel shows, and the rate prompt's count.
#pragma once

#include <nlohmann/json.hpp>

namespace ScreensState {

// {"isShowInSameLevel", "isShow", "isItem", "InTutorial",
//  "pointer": {"shown", and when shown "tile": [x, y] | "button": "btnRotation"|"btnRemove" |
//              "object": name}}
nlohmann::ordered_json TutorialJson();
// {"open", "level_text", "moves_text", "item_hint" (null when hidden),
//  "rotation" / "remove": {"unlocked", "visible", "count_text", "ads_badge", "selected"},
//  "restart_visible"}
nlohmann::ordered_json MainPanelJson();
// {"tutorial": ..., "main_panel": ..., "rate_count": n}; fits StateOut::Register("", ...).
nlohmann::ordered_json Snapshot();
// Adds Snapshot to the exit snapshot, once per process however often it is called. It reports
// from the moment the main window was created, so every run that reaches the main screen has it.
void Register();

}  // namespace ScreensState
