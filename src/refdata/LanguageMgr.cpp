#include "refdata/LanguageMgr.h"

#include "core/LocalSave.h"
#include "core/Send.h"
#include "engine/engine.h"
#include "engine/screen.h"
#include "refdata/LangText.h"

void LanguageMgr::SetCurLang(int code) {
  curLang = code;
  LocalSave::SetInt(CUR_LANGUAGE_KEY, code);
  Send::SendMsg(SendType::LangChange);
}

bool LanguageMgr::IsSupported(int code) const {
  for (const auto& [c, name] : languageDic)
    if (c == code) return true;
  return false;
}

void LanguageMgr::Init() {
  LangText::Install();
  languageDic = {{10, "English"},   {40, "简体中文"}, {41, "繁體中文"},        {15, "Deutsch"},
                 {34, "Español"},   {14, "français"}, {20, "Bahasa Indonesia"}, {21, "Italiano"},
                 {22, "日本語"},    {23, "한국인"},   {28, "português"},        {30, "русский"},
                 {36, "ไทย"},       {37, "Türk"},     {39, "Tiếng Việt"}};
  if (LocalSave::HasKey(CUR_LANGUAGE_KEY)) {
    // Used as stored, even a code the table does not know (lookups then show the keys).
    SetCurLang(LocalSave::GetInt(CUR_LANGUAGE_KEY, English));
    return;
  }
  int device = static_cast<int>(engine::engine().Get<engine::Device>().systemLanguage());
  if (device == ChineseUnspecified) device = ChineseSimplified;
  SetCurLang(IsSupported(device) ? device : English);
}
