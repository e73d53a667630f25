// Chooses the language at start (stored choice, else the device's), stores it and announces
// changes on the bus so bound labels re-render.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "core/Singleton.h"

class LanguageMgr : public Singleton<LanguageMgr> {
 public:
  // Language codes, in the engine's system-language numbering.
  static constexpr int English = 10;
  static constexpr int ChineseUnspecified = 6;
  static constexpr int ChineseSimplified = 40;
  static constexpr const char* CUR_LANGUAGE_KEY = "CurLanguage";

  int curLang = English;
  // Code -> the language's own name, in the order the game lists them.
  std::vector<std::pair<int, std::string>> languageDic;

  int CurLang() const { return curLang; }
  // Stores the code, persists it and sends LangChange, every time (also for the same value).
  void SetCurLang(int code);
  void SwitchLanguage(int language) { SetCurLang(language); }
  bool IsSupported(int code) const;

  // Stored choice if any, else the device language (unspecified Chinese counts as simplified;
  // unsupported languages fall back to English).
  void Init();

  // Short codes for people (command line, state report): "en", "zh-CN", "zh-TW", "de", "es",
  // "fr", "id", "it", "ja", "ko", "pt", "ru", "th", "tr", "vi", in the order the game lists them.
  static const std::vector<std::pair<int, std::string>>& Codes();
  static bool FromCode(const std::string& code, int& language);
  // The short code of a language number; empty for a number without one.
  static std::string ToCode(int language);
  static std::string CodeList();

  void InitMsg() {}
  void Clear() {}
  void ClearMsg() {}
};
