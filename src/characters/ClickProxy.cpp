/*
 * Relays a completed click to the subscribers in list order, skipping empty ones, and registers
 * the component with its one readable field, ignoreDrag.
 */
#include "characters/ClickProxy.h"

#include "engine/registry.h"
#include "gameflow/CameraViewMgr.h"

HEXODUS_COMPONENT(ClickProxy, [](ClickProxy& c, engine::FieldReader& f) { c.ignoreDrag = f.Bool("ignoreDrag", c.ignoreDrag); });

void ClickProxy::OnMouseUpAsButton() {
  auto& cam = CameraViewMgr::Instance();
  if (cam.IsInDrag() && !ignoreDrag) return;
  if (cam.IsOnUI()) return;
  auto subscribers = OnMouseUpAsButtonEvent;  // a subscriber may change the list
  for (auto& f : subscribers)
    if (f) f();
}
