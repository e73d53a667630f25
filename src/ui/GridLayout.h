// Lists laid out as a grid from one template row (the shop's items, the sign-in days).
#pragma once

#include "engine/math.h"

namespace engine {
class GameObject;
}

namespace ui_layout {

// Moves `row` to cell `index` of `count` cells in lines of `columns`, from the template row
// `origin`'s place; a cell is the template's size plus `spacing`. A short last line is centred
// under the full ones. Rows or templates without a rect transform stay where they are.
void PlaceInGrid(engine::GameObject& row, const engine::GameObject* origin, int index, int count, int columns,
                 engine::Vector2 spacing);

}  // namespace ui_layout
