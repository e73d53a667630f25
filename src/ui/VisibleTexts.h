// What the player can read: the main screen's level title and move counter, and the texts of
// every open window, for the exit snapshot (scripts read what the player reads).
#pragma once

#include <nlohmann/json.hpp>

namespace VisibleTexts {
// {"level": ..., "moves": ..., "windows": {"<window>": ["text", ...], ...}}, windows in the
// order they were opened, their texts in the order the labels are drawn; empty labels skipped.
nlohmann::ordered_json Snapshot();
}  // namespace VisibleTexts
