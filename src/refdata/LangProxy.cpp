/*
 * Keeps one label's text in step with the current language. Awake finds the label and registers
 * OnLangChange on the bus; that handler renders again from langKey and langValue through LangText.
 * Leave clears registered_ before unregistering, so the handler, OnDestroy and the destructor can
 * each call it and the bus is left once.
 */
#include "refdata/LangProxy.h"

#include "engine/registry.h"
#include "refdata/LangText.h"
#include "refdata/RefLanguage.h"

HEXODUS_COMPONENT(LangProxy, [](LangProxy& p, engine::FieldReader& f) { p.key = f.String("key"); });

// A copy starts unbound: it finds its own label and joins the bus in its own creation step.
LangProxy::LangProxy(const LangProxy& o)
    : ComponentT<LangProxy>(o), key(o.key), langKey(o.langKey), langValue(o.langValue), isDynamic(o.isDynamic) {}

LangProxy::~LangProxy() { Leave(); }

void LangProxy::Awake() {
  auto* go = gameObject();
  txt = go ? go->GetComponent<engine::Text>() : engine::Ref<engine::Text>();
  if (!txt) return;  // no label: the binding stays inert
  if (!isDynamic) {
    // With no key set, the label's text must be read before Render replaces it with a translation.
    langKey = !key.empty() ? key : txt->text();
    Render();
  }
  if (!registered_) {
    Send::RegisterMsg(SendType::LangChange, BroadcastCallBack::Of(this, &LangProxy::OnLangChange));
    registered_ = true;
  }
}

void LangProxy::OnDestroy() { Leave(); }

void LangProxy::Leave() {
  if (!registered_) return;
  registered_ = false;
  Send::UnregisterMsg(SendType::LangChange, BroadcastCallBack::Of(this, &LangProxy::OnLangChange));
}

void LangProxy::OnLangChange(const SendArgs&) {
  if (IsDestroyed() || !txt) {
    Leave();
    return;
  }
  Render();
}

void LangProxy::Render() {
  engine::Text* label = txt.get();
  if (!label) return;
  // An empty argument list still counts as a format.
  if (langValue)
    LangText::SetTextFormat(label, langKey, *langValue);
  else
    LangText::SetText(label, langKey);
}
