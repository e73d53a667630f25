/*
 * Keeps the screen's size and dpi usable, and works out the system language from a locale text.
 * Device asks its source function for the text, and LanguageFromLocale normalises it and looks it
 * up in a table of ISO codes, with Chinese handled apart because its written form depends on
 * script or region. SetLanguage goes the other way: it installs a source whose text maps back to
 * the wanted language.
 */
#include "engine/screen.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "engine/log.h"

namespace engine {

void Screen::SetSize(int width, int height) {
  // Both values are tested before either is stored, so 0x500 changes neither width nor height.
  if (width <= 0 || height <= 0) {
    Log::WarningF("Screen: size {}x{} refused, keeping {}x{}", width, height, width_, height_);
    return;
  }
  width_ = width;
  height_ = height;
}

void Screen::SetDpi(float dpi) {
  // Written as a negation so that NaN, which fails every comparison, is refused too. Infinity
  // passes the first test and needs its own.
  if (!(dpi > 0) || std::isinf(dpi)) {
    Log::WarningF("Screen: dpi {} refused, keeping {}", dpi, dpi_);
    return;
  }
  dpi_ = dpi;
}

namespace {
struct LangName {
  SystemLanguage lang;
  const char* name;
};
// Searched by value, so the row order has no effect on the result. A language without a row is
// reported as "Unknown".
constexpr LangName kNames[] = {
    {SystemLanguage::Afrikaans, "Afrikaans"},     {SystemLanguage::Arabic, "Arabic"},
    {SystemLanguage::Basque, "Basque"},           {SystemLanguage::Belarusian, "Belarusian"},
    {SystemLanguage::Bulgarian, "Bulgarian"},     {SystemLanguage::Catalan, "Catalan"},
    {SystemLanguage::Chinese, "Chinese"},         {SystemLanguage::Czech, "Czech"},
    {SystemLanguage::Danish, "Danish"},           {SystemLanguage::Dutch, "Dutch"},
    {SystemLanguage::English, "English"},         {SystemLanguage::Estonian, "Estonian"},
    {SystemLanguage::Faroese, "Faroese"},         {SystemLanguage::Finnish, "Finnish"},
    {SystemLanguage::French, "French"},           {SystemLanguage::German, "German"},
    {SystemLanguage::Greek, "Greek"},             {SystemLanguage::Hebrew, "Hebrew"},
    {SystemLanguage::Hungarian, "Hungarian"},     {SystemLanguage::Icelandic, "Icelandic"},
    {SystemLanguage::Indonesian, "Indonesian"},   {SystemLanguage::Italian, "Italian"},
    {SystemLanguage::Japanese, "Japanese"},       {SystemLanguage::Korean, "Korean"},
    {SystemLanguage::Latvian, "Latvian"},         {SystemLanguage::Lithuanian, "Lithuanian"},
    {SystemLanguage::Norwegian, "Norwegian"},     {SystemLanguage::Polish, "Polish"},
    {SystemLanguage::Portuguese, "Portuguese"},   {SystemLanguage::Romanian, "Romanian"},
    {SystemLanguage::Russian, "Russian"},         {SystemLanguage::SerboCroatian, "SerboCroatian"},
    {SystemLanguage::Slovak, "Slovak"},           {SystemLanguage::Slovenian, "Slovenian"},
    {SystemLanguage::Spanish, "Spanish"},         {SystemLanguage::Swedish, "Swedish"},
    {SystemLanguage::Thai, "Thai"},               {SystemLanguage::Turkish, "Turkish"},
    {SystemLanguage::Ukrainian, "Ukrainian"},     {SystemLanguage::Vietnamese, "Vietnamese"},
    {SystemLanguage::ChineseSimplified, "ChineseSimplified"},
    {SystemLanguage::ChineseTraditional, "ChineseTraditional"},
    {SystemLanguage::Unknown, "Unknown"},         {SystemLanguage::Hindi, "Hindi"},
};

// ISO 639 codes (two-letter, plus the three-letter ones glibc uses for some) to languages.
struct IsoCode {
  const char* code;
  SystemLanguage lang;
};
// Several codes may share a language, and then their order matters: SetLanguage picks the first
// row, so Hebrew becomes "he" and not "iw". Chinese has no row because the code alone does not
// settle its written form.
constexpr IsoCode kIso[] = {
    {"af", SystemLanguage::Afrikaans},  {"ar", SystemLanguage::Arabic},      {"eu", SystemLanguage::Basque},
    {"be", SystemLanguage::Belarusian}, {"bg", SystemLanguage::Bulgarian},   {"ca", SystemLanguage::Catalan},
    {"cs", SystemLanguage::Czech},      {"da", SystemLanguage::Danish},      {"nl", SystemLanguage::Dutch},
    {"en", SystemLanguage::English},    {"et", SystemLanguage::Estonian},    {"fo", SystemLanguage::Faroese},
    {"fi", SystemLanguage::Finnish},    {"fr", SystemLanguage::French},      {"de", SystemLanguage::German},
    {"el", SystemLanguage::Greek},      {"he", SystemLanguage::Hebrew},      {"iw", SystemLanguage::Hebrew},
    {"hu", SystemLanguage::Hungarian},  {"is", SystemLanguage::Icelandic},   {"id", SystemLanguage::Indonesian},
    {"in", SystemLanguage::Indonesian}, {"it", SystemLanguage::Italian},     {"ja", SystemLanguage::Japanese},
    {"ko", SystemLanguage::Korean},     {"lv", SystemLanguage::Latvian},     {"lt", SystemLanguage::Lithuanian},
    {"no", SystemLanguage::Norwegian},  {"nb", SystemLanguage::Norwegian},   {"nn", SystemLanguage::Norwegian},
    {"pl", SystemLanguage::Polish},     {"pt", SystemLanguage::Portuguese},  {"ro", SystemLanguage::Romanian},
    {"ru", SystemLanguage::Russian},    {"sr", SystemLanguage::SerboCroatian}, {"hr", SystemLanguage::SerboCroatian},
    {"bs", SystemLanguage::SerboCroatian}, {"sh", SystemLanguage::SerboCroatian}, {"sk", SystemLanguage::Slovak},
    {"sl", SystemLanguage::Slovenian},  {"es", SystemLanguage::Spanish},     {"sv", SystemLanguage::Swedish},
    {"th", SystemLanguage::Thai},       {"tr", SystemLanguage::Turkish},     {"uk", SystemLanguage::Ukrainian},
    {"vi", SystemLanguage::Vietnamese}, {"hi", SystemLanguage::Hindi},
};

std::string Lower(std::string s) {
  // tolower is undefined for negative values, which a plain char can hold for non-ASCII bytes,
  // hence the cast.
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

const char* SystemLanguageName(SystemLanguage l) {
  for (const auto& n : kNames)
    if (n.lang == l) return n.name;
  return "Unknown";
}

SystemLanguage LanguageFromLocale(const std::string& locale) {
  // language[_territory][.codeset][@modifier]; BCP 47 style "zh-Hant-TW" is accepted too.
  std::string s = locale;
  // Drops codeset and modifier: "de_DE.UTF-8@euro" becomes "de_DE". With neither present,
  // find_first_of gives npos and the whole text is kept.
  s = s.substr(0, s.find_first_of(".@"));
  std::replace(s.begin(), s.end(), '-', '_');
  s = Lower(s);
  // The codeset is already gone, so "C.UTF-8" arrives here as "c" and counts as no language too.
  if (s.empty() || s == "c" || s == "posix") return SystemLanguage::Unknown;
  std::string lang = s.substr(0, s.find('_'));
  // The size test covers a text without territory: for "de", substr(3) would start past the end
  // and throw.
  std::string rest = s.size() > lang.size() ? s.substr(lang.size() + 1) : std::string();
  if (lang == "zh" || lang == "chi" || lang == "zho") {
    if (rest.empty()) return SystemLanguage::Chinese;
    // Script first ("hant"/"hans"), then region: Taiwan, Hong Kong and Macau write traditional.
    if (rest.find("hant") != std::string::npos) return SystemLanguage::ChineseTraditional;
    if (rest.find("hans") != std::string::npos) return SystemLanguage::ChineseSimplified;
    // The region is the part after the last underscore, or all of rest when there is none: "zh_TW"
    // leaves "tw", which is used whole.
    std::string region = rest.substr(rest.rfind('_') == std::string::npos ? 0 : rest.rfind('_') + 1);
    if (region == "tw" || region == "hk" || region == "mo") return SystemLanguage::ChineseTraditional;
    // Other regions, such as "cn" or "sg", and unrecognised ones end up here.
    return SystemLanguage::ChineseSimplified;
  }
  for (const auto& c : kIso)
    if (lang == c.code) return c.lang;
  return SystemLanguage::Unknown;
}

std::string Device::DesktopLocale() {
  for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    // getenv gives null for an unset variable. One that is set but empty is passed over as well,
    // so it does not hide the next in line.
    const char* v = std::getenv(var);
    if (v && *v) return v;
  }
  return {};
}

Device::Device() : source_(&Device::DesktopLocale) {}

SystemLanguage Device::systemLanguage() const {
  std::string locale;
  // Calling an empty std::function would throw, so a missing source is skipped. The locale then
  // stays empty and the answer is Unknown.
  if (source_) Guard("Device locale source", [&] { locale = source_(); });
  return LanguageFromLocale(locale);
}

void Device::SetLanguage(SystemLanguage l) {
  // A locale text that maps back to exactly this language.
  std::string loc;
  // The three Chinese values are absent from kIso and need their text spelled out, with a region
  // where the form matters.
  switch (l) {
    case SystemLanguage::Chinese: loc = "zh"; break;
    case SystemLanguage::ChineseSimplified: loc = "zh_CN"; break;
    case SystemLanguage::ChineseTraditional: loc = "zh_TW"; break;
    // Unknown has no row either: loc stays empty, which LanguageFromLocale turns back into
    // Unknown.
    default:
      for (const auto& c : kIso)
        if (c.lang == l) {
          loc = c.code;
          break;
        }
  }
  // The text is captured by value because the source is called long after this function has
  // returned.
  source_ = [loc] { return loc; };
}

}  // namespace engine
