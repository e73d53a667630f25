// The hit rule by which taps find UI elements on a canvas: of the drawn hit-target graphics
// under the pointer it reports only the top-most one, so a tap never reaches what lies below.
// Put it on every layer canvas; the UI event system asks it for each pointer event.
#pragma once

#include <vector>

#include "engine/camera.h"
#include "engine/ui.h"
#include "engine/ui_events.h"

class CVGraphicRaycaster : public engine::ComponentT<CVGraphicRaycaster, engine::BaseRaycaster> {
 public:
  const char* TypeName() const override { return "CVGraphicRaycaster"; }

  // Graphics facing away from the event camera take no hits.
  bool ignoreReversedGraphics = true;

  // The event camera: looked up on first need and kept (again only once it is gone). None for
  // an overlay canvas or a camera canvas without its camera.
  engine::Camera* TargetCamera();
  // The canvas on the same object.
  engine::Canvas* canvas() const;

  void Raycast(const engine::PointerEventData& data, std::vector<engine::RaycastResult>& out) override;
  engine::Camera* eventCamera() const override;
  engine::Canvas* sortingCanvas() const override { return canvas(); }
  void OnCloned(const engine::CloneMap&) override { targetCamera_.reset(); }

 private:
  engine::Ref<engine::Camera> targetCamera_;
  std::vector<engine::Graphic*> m_RaycastResults;  // scratch
};
