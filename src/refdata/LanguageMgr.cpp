/*
 * Holds the current language number, saves it, announces it, and converts between numbers and
 * short codes. Init fills languageDic before choosing, because IsSupported searches it. Both paths
 * through Init end in SetCurLang, so start-up also saves the choice and sends LangChange.
 */
#include "refdata/LanguageMgr.h"

#include <cctype>

#include "core/LocalSave.h"
#include "core/Send.h"
#include "engine/engine.h"
#include "engine/screen.h"
#include "refdata/LangText.h"

void LanguageMgr::SetCurLang(int code) {
  // Assigned before the message goes out, because handlers that render texts read it through
  // CurLang.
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
  // Without this step 6 would fall back to English, since languageDic lists 40 and 41 but not 6.
  if (device == ChineseUnspecified) device = ChineseSimplified;
  SetCurLang(IsSupported(device) ? device : English);
}

const std::vector<std::pair<int, std::string>>& LanguageMgr::Codes() {
  static const std::vector<std::pair<int, std::string>> codes = {
      {10, "en"}, {40, "zh-CN"}, {41, "zh-TW"}, {15, "de"}, {34, "es"}, {14, "fr"}, {20, "id"}, {21, "it"},
      {22, "ja"}, {23, "ko"},    {28, "pt"},    {30, "ru"}, {36, "th"}, {37, "tr"}, {39, "vi"}};
  return codes;
}

// Leaves language untouched when no code matches, so the result must be checked before using it.
bool LanguageMgr::FromCode(const std::string& code, int& language) {
  std::string want;
  // "zh_CN" becomes "zh-cn" here and the table's "zh-CN" becomes the same below, giving 40.
  for (char c : code) want += c == '_' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
  for (const auto& [n, c] : Codes()) {
    std::string have;
    for (char ch : c) have += char(std::tolower(static_cast<unsigned char>(ch)));
    if (have == want) {
      language = n;
      return true;
    }
  }
  return false;
}

std::string LanguageMgr::ToCode(int language) {
  for (const auto& [n, c] : Codes())
    if (n == language) return c;
  return {};
}

std::string LanguageMgr::CodeList() {
  std::string out;
  for (const auto& [n, c] : Codes()) out += (out.empty() ? "" : ", ") + c;
  return out;
}
