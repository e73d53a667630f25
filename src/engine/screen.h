// The screen the game draws on, and the device it runs on.
//
// Screen: the logical drawing size in pixels (the front end maps window pixels onto it; tests
// and headless runs keep the portrait default 1080x1920), the dots per inch and the sleep
// setting. Device: the system language as the numeric codes the game's language table uses,
// read from a replaceable source (the desktop locale by default; tests set it).
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

class Engine;

class Screen {
 public:
  static constexpr int kDefaultWidth = 1080;
  static constexpr int kDefaultHeight = 1920;
  // Value of sleepTimeout that keeps the display on.
  static constexpr int kNeverSleep = -1;
  static constexpr int kSystemSetting = -2;

  Screen() = default;
  explicit Screen(Engine&) {}

  int width() const { return width_; }
  int height() const { return height_; }
  // Width over height.
  float aspect() const { return float(width_) / float(height_); }
  float dpi() const { return dpi_; }

  // Zero or negative sizes are logged and ignored: the old size stays, so nothing divides by 0.
  void SetSize(int width, int height);
  // A dpi that is not a positive number is logged and ignored.
  void SetDpi(float dpi);

  int sleepTimeout = kSystemSetting;

 private:
  int width_ = kDefaultWidth;
  int height_ = kDefaultHeight;
  float dpi_ = 160.0f;
};

// The system language, with the numeric values of the game's language table.
enum class SystemLanguage : int {
  Afrikaans = 0,
  Arabic = 1,
  Basque = 2,
  Belarusian = 3,
  Bulgarian = 4,
  Catalan = 5,
  Chinese = 6,
  Czech = 7,
  Danish = 8,
  Dutch = 9,
  English = 10,
  Estonian = 11,
  Faroese = 12,
  Finnish = 13,
  French = 14,
  German = 15,
  Greek = 16,
  Hebrew = 17,
  Hungarian = 18,
  Icelandic = 19,
  Indonesian = 20,
  Italian = 21,
  Japanese = 22,
  Korean = 23,
  Latvian = 24,
  Lithuanian = 25,
  Norwegian = 26,
  Polish = 27,
  Portuguese = 28,
  Romanian = 29,
  Russian = 30,
  SerboCroatian = 31,
  Slovak = 32,
  Slovenian = 33,
  Spanish = 34,
  Swedish = 35,
  Thai = 36,
  Turkish = 37,
  Ukrainian = 38,
  Vietnamese = 39,
  ChineseSimplified = 40,
  ChineseTraditional = 41,
  Unknown = 42,
  Hindi = 43,
};

// Name of a language value ("English", "ChineseSimplified"); "Unknown" for values outside the table.
const char* SystemLanguageName(SystemLanguage l);

// Maps a POSIX locale text ("de_DE.UTF-8", "zh_TW", "pt-BR", "C") to a language. Chinese with a
// region or script picks the simplified or traditional form; a bare "zh" is plain Chinese.
// "C", "POSIX", empty and unrecognised texts give Unknown.
SystemLanguage LanguageFromLocale(const std::string& locale);

class Device {
 public:
  // Gives the locale text the language is read from.
  using LocaleSource = std::function<std::string()>;

  Device();
  explicit Device(Engine&) : Device() {}

  // The language of the running system, read from the source on each call.
  SystemLanguage systemLanguage() const;

  // Replaces where the locale comes from (the default reads LC_ALL, LC_MESSAGES, LANG in
  // that order, the first that is set and not empty).
  void SetLocaleSource(LocaleSource src) { source_ = std::move(src); }
  // Tests: answer with this language no matter the locale.
  void SetLanguage(SystemLanguage l);

  // The default source.
  static std::string DesktopLocale();

 private:
  LocaleSource source_;
};

}  // namespace engine
