// The UI root of the scene. Its four child canvases are the window layers, drawn in the order
// Normal < Modal < Tips < System (set by their sorting order in the scene). The root and its
// canvases survive scene changes; a second root removes itself.
#pragma once

#include "engine/object.h"
#include "engine/ui.h"
#include "ui/WindowTypes.h"

class UIRootTwoD : public engine::ComponentT<UIRootTwoD> {
 public:
  const char* TypeName() const override { return "UIRootTwoD"; }

  // The single root, or none before one has awoken.
  static engine::Ref<UIRootTwoD> Instance();

  engine::Ref<engine::Canvas> normalCanvas;  // "NormalPanel"
  engine::Ref<engine::Canvas> modalCanvas;   // "ModalPanel"
  engine::Ref<engine::Canvas> tipCanvas;     // "TipsPanel"
  engine::Ref<engine::Canvas> systemCanvas;  // "SystemPanel"

  // The canvas of a layer; none for a value outside WindowType or a missing canvas.
  engine::Canvas* CanvasOf(WindowType winType) const;
  // Moves the window onto the canvas of `winType`, keeping its local placement. Any other
  // value (or a missing canvas) leaves it where it is.
  void SortWindow(engine::Transform* winTransform, WindowType winType);

  void Awake() override;
  void OnDestroy() override;
};
