/*
 * Looks up a key's text through RefLanguage, writes it to a label and records the key on the
 * label's LangProxy, adding that component when it is absent. LangProxy::Render calls the same
 * functions, so a language change takes the same path as a first display.
 */
#include "refdata/LangText.h"

#include "core/Util.h"
#include "engine/ui.h"
#include "refdata/LangProxy.h"
#include "refdata/RefLanguage.h"

namespace {
const bool installed = [] {
  LangText::Install();
  return true;
}();

LangProxy* Bind(engine::Text* text) {
  engine::GameObject* go = text->gameObject();
  if (!go) return nullptr;
  auto proxy = go->GetComponent<LangProxy>();
  if (!proxy) proxy = go->AddComponent<LangProxy>();  // its creation step runs here
  return proxy.get();
}
}  // namespace

namespace LangText {

void SetText(engine::Text* text, const std::string& str) {
  if (!text) return;
  if (LangProxy* p = Bind(text)) {
    // Must follow Bind: a proxy just added has already run Awake as a static label and taken its
    // key from the old text.
    p->langKey = str;
    p->isDynamic = true;
  }
  text->SetText(RefLanguage::GetValue(str));
}

void SetTextFormat(engine::Text* text, const std::string& str, const std::vector<std::string>& objs) {
  if (!text) return;
  if (LangProxy* p = Bind(text)) {
    p->langKey = str;
    p->isDynamic = true;
    p->langValue = objs;
  }
  text->SetText(Util::FormatIndexed(RefLanguage::GetValue(str), objs));
}

void Install() {
  Util::SetTextBinder([](engine::Text& text, const std::string& str, const std::vector<std::string>& args) {
    SetTextFormat(&text, str, args);
  });
  Util::SetTextKeyBinder([](engine::Text& text, const std::string& str) { SetText(&text, str); });
}

}  // namespace LangText
