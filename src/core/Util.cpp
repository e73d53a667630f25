/*
 * Applies small changes to texts, sprites, colours, transforms and event triggers, returning early
 * when the target is null. Text takes one of two routes: through an installed binder callback, or
 * straight to the label after placeholder replacement. The two binders are the only state here and
 * are shared by every caller, so installing one changes how later text calls behave. Position and
 * rotation setters read the current local value, replace one component and write the whole back.
 */
#include "core/Util.h"

#include "core/LocalAssetMgr.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/media.h"
#include "engine/ui.h"

namespace {
// A function-local static is built on first use, so a binder can be installed during static
// initialisation of another source file.
Util::TextBinder& binder() {
  static Util::TextBinder b;
  return b;
}
Util::TextKeyBinder& keyBinder() {
  static Util::TextKeyBinder b;
  return b;
}
// Empties both binders, after which texts are shown as given until new ones are installed.
const engine::AutoReset resetBinders([] {
  binder() = nullptr;
  keyBinder() = nullptr;
});
}  // namespace

void Util::SetTextBinder(TextBinder b) { binder() = std::move(b); }
void Util::SetTextKeyBinder(TextKeyBinder b) { keyBinder() = std::move(b); }

void Util::SetExpandActive(engine::GameObject* go, bool isActive) {
  if (go && go->activeSelf() != isActive) go->SetActive(isActive);
}

std::string Util::FormatIndexed(const std::string& format, const std::vector<std::string>& args) {
  std::string out;
  out.reserve(format.size());
  for (size_t i = 0; i < format.size(); ++i) {
    char c = format[i];
    // A doubled brace is consumed as a pair before placeholders are looked for. "{{0}}" therefore
    // gives "{0}", even when an argument 0 exists.
    if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
      out += c;
      ++i;
      continue;
    }
    if (c == '{') {
      size_t close = format.find('}', i);
      if (close != std::string::npos && close > i + 1) {
        std::string digits = format.substr(i + 1, close - i - 1);
        // At most four digits keeps std::stoul well inside its range; signs, spaces and names fail
        // the digit test and are copied as text.
        bool number = digits.size() <= 4 && digits.find_first_not_of("0123456789") == std::string::npos;
        if (number) {
          size_t n = std::stoul(digits);
          // With "{0}/{7}" and the arguments "3" and "5", {0} becomes 3, while 7 is past the end
          // and "{7}" is copied character by character.
          if (n < args.size()) {
            out += args[n];
            i = close;
            continue;
          }
        }
      }
    }
    out += c;
  }
  return out;
}

void Util::SetText(engine::Text* text, const std::string& str) {
  // Without a key binder this falls through to SetTextFormat with no arguments, which also handles
  // a null label.
  if (text && keyBinder()) {
    keyBinder()(*text, str);
    return;
  }
  SetTextFormat(text, str, {});
}

void Util::SetTextFormat(engine::Text* text, const std::string& str, const std::vector<std::string>& objs) {
  if (!text) return;
  // [localisation] the language lookup and binding, when installed
  if (auto& b = binder()) {
    b(*text, str, objs);
    return;
  }
  // With no arguments FormatIndexed is skipped, so "{{" stays two braces here.
  text->SetText(objs.empty() ? str : FormatIndexed(str, objs));
}

void Util::SetText(engine::Text* text, const DateParts& date) {
  if (!text) return;
  text->SetText(fmt::format("{0}-{1}-{2}", date.year, date.month, date.day));
}

void Util::SetSprite(engine::Image* image, const std::string& spriteName, const std::string& atlasName, bool setNative) {
  if (!image) return;
  auto sprite = LocalAssetMgr::Instance().Load_UISprite(atlasName, spriteName);
  if (!sprite) engine::Log::Error("Sprite is null " + atlasName + "/" + spriteName);
  image->sprite = sprite;
  if (setNative) image->SetNativeSize();
}

void Util::SetSprite(engine::SpriteRenderer* sr, const std::string& spriteName, const std::string& atlasName) {
  if (!sr) return;
  auto sprite = LocalAssetMgr::Instance().Load_UISprite(atlasName, spriteName);
  if (!sprite) engine::Log::Error("Sprite is null " + atlasName + "/" + spriteName);
  sr->sprite = sprite;
}

void Util::SetAlpha(engine::Graphic* img, float a) {
  if (img) img->color.a = a;
}

void Util::SetRGB(engine::Graphic* img, engine::Color color) {
  if (!img) return;
  // The alpha of the given colour is ignored, so a faded graphic stays faded when it is tinted.
  img->color = engine::Color(color.r, color.g, color.b, img->color.a);
}

void Util::SetScale(engine::Transform* trans, float scale) {
  if (trans) trans->SetLocalScale({scale, scale, scale});
}

void Util::SetPosX(engine::Transform* trans, float value) {
  if (!trans) return;
  // The position is relative to the parent, not to the world.
  auto p = trans->localPosition();
  p.x = value;
  trans->SetLocalPosition(p);
}

void Util::SetPosY(engine::Transform* trans, float value) {
  if (!trans) return;
  auto p = trans->localPosition();
  p.y = value;
  trans->SetLocalPosition(p);
}

void Util::SetPosZ(engine::Transform* trans, float value) {
  if (!trans) return;
  auto p = trans->localPosition();
  p.z = value;
  trans->SetLocalPosition(p);
}

void Util::SetRotX(engine::GameObject* go, float angle) {
  if (!go) return;
  auto e = go->transform().localEulerAngles();
  e.x = angle;
  go->transform().SetLocalEulerAngles(e);
}

void Util::SetRotY(engine::GameObject* go, float angle) {
  if (!go) return;
  auto e = go->transform().localEulerAngles();
  e.y = angle;
  go->transform().SetLocalEulerAngles(e);
}

void Util::SetRotZ(engine::GameObject* go, float angle) {
  if (!go) return;
  auto e = go->transform().localEulerAngles();
  e.z = angle;
  go->transform().SetLocalEulerAngles(e);
}

engine::ListenerId Util::AddListener(engine::EventTrigger* eventTrigger, engine::EventTriggerType eventType,
                                     std::function<void(engine::PointerEventData&)> action) {
  // The empty id tells the caller that nothing was added.
  if (!eventTrigger) return {};
  return eventTrigger->AddListener(eventType, std::move(action));
}

void Util::RemoveListener(engine::EventTrigger* eventTrigger, engine::EventTriggerType eventType,
                          engine::ListenerId action) {
  if (eventTrigger) eventTrigger->RemoveListener(eventType, action);
}
