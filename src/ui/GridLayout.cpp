/*
 * Offsets a row from the template's anchored position by whole cells, plus half a cell for each
 * one its line lacks.
 */
#include "ui/GridLayout.h"

#include <algorithm>

#include "engine/object.h"
#include "engine/ui.h"

namespace ui_layout {

void PlaceInGrid(engine::GameObject& row, const engine::GameObject* origin, int index, int count, int columns,
                 engine::Vector2 spacing) {
  auto* rt = dynamic_cast<engine::RectTransform*>(&row.transform());
  auto* from = origin ? dynamic_cast<const engine::RectTransform*>(&origin->transform()) : nullptr;
  if (!rt || !from || columns < 1) return;
  const engine::Vector2 cell = from->sizeDelta() + spacing;
  const int line = index / columns;
  const int inLine = std::min(columns, count - line * columns);
  const float x = (index % columns + (columns - inLine) * 0.5f) * cell.x;
  rt->SetAnchoredPosition(from->anchoredPosition() + engine::Vector2{x, -line * cell.y});
}

}  // namespace ui_layout
