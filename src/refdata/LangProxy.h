// Language binding of a text label: remembers the key (and format arguments) the label shows
// and renders it again whenever the language changes. A static label's own text is its key.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Send.h"
#include "engine/object.h"
#include "engine/ui.h"

class LangProxy : public engine::ComponentT<LangProxy> {
 public:
  LangProxy() = default;
  LangProxy(const LangProxy& o);
  ~LangProxy() override;
  const char* TypeName() const override { return "LangProxy"; }

  // Key of a static label, set in the layout; empty means "the label's own text".
  std::string key;
  // The key the label shows now, and its format arguments (none: not a format).
  std::string langKey;
  std::optional<std::vector<std::string>> langValue;
  // Set once code has given the label its text.
  bool isDynamic = false;
  engine::Ref<engine::Text> txt;

  // Creation: find the label, render a static label from its key, join the bus.
  void Awake() override;
  // Leaves the bus with its label, so it is never called once the label is gone.
  void OnDestroy() override;
  void OnLangChange(const SendArgs& objs);
  // Renders the label from langKey and langValue.
  void Render();
  bool registered() const { return registered_; }

 private:
  void Leave();
  bool registered_ = false;
};
