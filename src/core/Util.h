// Class-wide helpers on UI and scene objects: finding child controls, adding missing components,
// activating without redundant changes, texts, sprites, colours and transforms. Every helper
// accepts none and then does nothing (or returns none).
#pragma once

#include <fmt/format.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/ui_events.h"

namespace engine {
class Text;
class Image;
class Graphic;
class SpriteRenderer;
}  // namespace engine

// A calendar date for display.
struct DateParts {
  int year = 1970, month = 1, day = 1;
};

class Util {
 public:
  // The descendant of `_obj` at the slash path `_target`, as its component of kind T.
  template <class T>
  static engine::Ref<T> GetChildControl(engine::GameObject* _obj, const std::string& _target) {
    if (!_obj) return {};
    engine::Transform* t = _obj->transform().Find(_target);
    if (!t) return {};
    return t->gameObject()->GetComponent<T>();
  }
  template <class T>
  static engine::Ref<T> GetChildControl(const engine::Ref<engine::GameObject>& _obj, const std::string& _target) {
    return GetChildControl<T>(_obj.get(), _target);
  }
  // The descendant object itself at the slash path, or an empty handle.
  static engine::Ref<engine::GameObject> GetChildObject(engine::GameObject* _obj, const std::string& _target) {
    engine::Transform* t = _obj ? _obj->transform().Find(_target) : nullptr;
    return t ? t->gameObject()->ref() : engine::Ref<engine::GameObject>();
  }

  template <class T>
  static engine::Ref<T> AddMissingComponent(engine::GameObject* go) {
    if (!go) return {};
    if (auto c = go->GetComponent<T>()) return c;
    return go->AddComponent<T>();
  }
  template <class T>
  static engine::Ref<T> AddMissingComponent(engine::Component* _comp) {
    if (!_comp || !_comp->gameObject()) return {};
    return AddMissingComponent<T>(_comp->gameObject());
  }

  // Changes the object's own active flag only when it differs, so no enable or disable step runs
  // twice.
  static void SetExpandActive(engine::GameObject* go, bool isActive);
  static void SetExpandActive(const engine::Ref<engine::GameObject>& go, bool isActive) {
    SetExpandActive(go.get(), isActive);
  }

  // ---- texts ----
  // The localisation layer installs this to look `str` up as a language key, bind the label to
  // language changes and format it with `args`. Without it the text is shown as given.
  using TextBinder = std::function<void(engine::Text& text, const std::string& str, const std::vector<std::string>& args)>;
  static void SetTextBinder(TextBinder binder);
  // Installed with the binder: SetText goes through it, so a label keeps the format arguments
  // an earlier SetTextFormat gave it (a language change formats the new key with them).
  using TextKeyBinder = std::function<void(engine::Text& text, const std::string& str)>;
  static void SetTextKeyBinder(TextKeyBinder binder);

  static void SetText(engine::Text* text, const std::string& str);
  static void SetTextFormat(engine::Text* text, const std::string& str, const std::vector<std::string>& objs);
  template <class... A>
  static void SetTextFormatArgs(engine::Text* text, const std::string& str, const A&... objs) {
    SetTextFormat(text, str, std::vector<std::string>{fmt::format("{}", objs)...});
  }
  // Year, month and day as "{0}-{1}-{2}", without leading zeros.
  static void SetText(engine::Text* text, const DateParts& date);
  // "{0}", "{1}", ... replaced by the arguments; "{{" and "}}" are braces. A placeholder
  // without an argument stays as written.
  static std::string FormatIndexed(const std::string& format, const std::vector<std::string>& args);

  // ---- sprites ----
  // The sprite "Atlas/<atlasName>/<spriteName>"; a missing one is logged and clears the image.
  static void SetSprite(engine::Image* image, const std::string& spriteName, const std::string& atlasName = "UI",
                        bool setNative = false);
  static void SetSprite(engine::SpriteRenderer* sr, const std::string& spriteName, const std::string& atlasName = "UI");

  // ---- colours ----
  static void SetAlpha(engine::Graphic* img, float a);          // keeps red, green and blue
  static void SetRGB(engine::Graphic* img, engine::Color color);  // keeps alpha

  // ---- transforms ----
  static void SetScale(engine::Transform* trans, float scale);
  static void SetPosX(engine::Transform* trans, float value);
  static void SetPosY(engine::Transform* trans, float value);
  static void SetPosZ(engine::Transform* trans, float value);
  static void SetRotX(engine::GameObject* go, float angle);
  static void SetRotY(engine::GameObject* go, float angle);
  static void SetRotZ(engine::GameObject* go, float angle);

  // ---- event triggers ----
  // Adds `action` to the trigger's entry for `eventType` (made when missing); the id removes it.
  static engine::ListenerId AddListener(engine::EventTrigger* eventTrigger, engine::EventTriggerType eventType,
                                        std::function<void(engine::PointerEventData&)> action);
  // Removes the action from every entry for `eventType`.
  static void RemoveListener(engine::EventTrigger* eventTrigger, engine::EventTriggerType eventType,
                             engine::ListenerId action);
};
