// What the game's screens share: looking up the controls of a window template, and the small
// null-safe steps they do on them. A template that lacks a child the code looks up is logged
// once (controls are looked up once, when the window is created) and the screen goes on without
// that control, so a broken layout never stops the game.
#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>

#include "core/TypeName.h"
#include "core/Util.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/ui.h"
#include "engine/ui_events.h"

namespace screens {

// The component T on the descendant of `root` at the slash path `path`; none (logged, naming
// `owner`) when the template has no such child or the child lacks the component.
template <class T>
engine::Ref<T> FindControl(engine::GameObject* root, const std::string& path, const std::string& owner) {
  auto c = Util::GetChildControl<T>(root, path);
  if (!c) engine::Log::Error(fmt::format("{0}: the template has no {1} at \"{2}\"", owner, SimpleTypeName<T>(), path));
  return c;
}

// The descendant object itself.
inline engine::Ref<engine::GameObject> FindObject(engine::GameObject* root, const std::string& path,
                                                  const std::string& owner) {
  auto t = FindControl<engine::Transform>(root, path, owner);
  return t ? t->gameObjectRef() : engine::Ref<engine::GameObject>();
}

inline void SetActive(const engine::Ref<engine::GameObject>& go, bool on) { Util::SetExpandActive(go, on); }
template <class C>
void SetActive(const engine::Ref<C>& c, bool on) {
  if (c) Util::SetExpandActive(c->gameObject(), on);
}
template <class C>
bool IsActive(const engine::Ref<C>& c) {
  return c && c->gameObject()->activeSelf();
}
inline bool IsActive(const engine::Ref<engine::GameObject>& go) { return go && go->activeSelf(); }

// A click listener on a button that may be missing; the id removes it again (0: none added).
inline engine::ListenerId AddClick(const engine::Ref<engine::Button>& btn, std::function<void()> fn) {
  return btn ? btn->onClick.AddListener(std::move(fn)) : 0;
}
inline void RemoveClick(const engine::Ref<engine::Button>& btn, engine::ListenerId& id) {
  if (btn && id) btn->onClick.RemoveListener(id);
  id = 0;
}

// Texts go through the localisation lookup: `key` is the English wording.
inline void SetText(const engine::Ref<engine::Text>& t, const std::string& key) { Util::SetText(t.get(), key); }
inline std::string TextOf(const engine::Ref<engine::Text>& t) { return t ? t->text() : std::string(); }

}  // namespace screens
