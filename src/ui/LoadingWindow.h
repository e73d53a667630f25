// The loading screen, open while the top-level state is Loading. Its look is all template; it
// listens to the scene-load progress while open.
#pragma once

#include "core/Send.h"
#include "ui/BaseWindow.h"

class LoadingWindow : public BaseWindowWrapper<LoadingWindow> {
 public:
  void InitMsg() override;
  void ClearMsg() override;
  // [0] float: the scene-load progress, 0 to 1. Nothing on the screen shows it yet.
  void OnLoadingProgress(const SendArgs& objs);
};
