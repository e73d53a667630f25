// Per-window settings, a component on the window's root whose values come from the template.
#pragma once

#include "engine/math.h"
#include "engine/object.h"
#include "ui/WindowTypes.h"

class WindowInfo : public engine::ComponentT<WindowInfo> {
 public:
  const char* TypeName() const override { return "WindowInfo"; }

  WindowType windowType = WindowType::Normal;  // layer canvas
  OpenAnimType openAnimType = OpenAnimType::None;
  OpenAnimType closeAnimType = OpenAnimType::None;
  float animTime = 0.3f;  // seconds of each show or hide tween
  // A tap on the empty area around the content closes the window.
  bool closeOnEmpty = false;
  // A dimming mask lies behind the window while it is open.
  bool mask = false;
  // Off-screen start (show) and end (hide) of the Position animation, and its on-screen spot.
  engine::Vector3 defaultPos{};
  engine::Vector3 openPos{};
  // Opening a window of a non-zero group first closes the open windows of that group.
  int32_t group = 0;
};
