// The tap relay on a scene object: a press and release on the object's collider becomes a call
// of its subscribers, unless a camera drag is under way (for relays that mind drags) or the
// pointer is over the user interface.
#pragma once

#include <functional>
#include <vector>

#include "engine/input.h"
#include "engine/object.h"

class ClickProxy : public engine::ComponentT<ClickProxy>, public engine::MouseHandler {
 public:
  ClickProxy() = default;
  // A copy keeps the setting but not the subscribers: they belong to the original's owner.
  ClickProxy(const ClickProxy& o) : engine::ComponentT<ClickProxy>(o), ignoreDrag(o.ignoreDrag) {}

  std::vector<std::function<void()>> OnMouseUpAsButtonEvent;
  bool ignoreDrag = false;

  void OnMouseUpAsButton() override;
  const char* TypeName() const override { return "ClickProxy"; }
};
