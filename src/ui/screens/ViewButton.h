// A button listener owned by a view: removed again when the view goes, so a button that
// outlives its view never calls into a dead one.
#pragma once

#include <functional>

#include "engine/ui_events.h"

class ViewButton {
 public:
  ViewButton() = default;
  ViewButton(const ViewButton&) = delete;
  ViewButton& operator=(const ViewButton&) = delete;
  ~ViewButton() { Unwire(); }

  void Wire(engine::Ref<engine::Button> button, std::function<void()> onClick) {
    Unwire();
    button_ = std::move(button);
    if (auto* b = button_.get()) id_ = b->onClick.AddListener(std::move(onClick));
  }
  void Unwire() {
    if (auto* b = button_.get()) b->onClick.RemoveListener(id_);
    button_.reset();
    id_ = 0;
  }
  engine::Button* get() const { return button_.get(); }
  engine::GameObject* gameObject() const { return button_ ? button_->gameObject() : nullptr; }

 private:
  engine::Ref<engine::Button> button_;
  engine::ListenerId id_ = 0;
};
