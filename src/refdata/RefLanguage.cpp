/*
 * Finds texts in the current language. LoadByLine copies a table row into the record; GetValue
 * finds the key's row in cacheMap, takes the column for LanguageMgr's current code and restores
 * line feeds, returning the key when that yields nothing. Column's numbers must agree with the
 * codes LanguageMgr lists.
 */
#include "refdata/RefLanguage.h"

#include "core/Util.h"
#include "engine/engine.h"
#include "refdata/LanguageMgr.h"

namespace {
const engine::AutoReset resetStore([] {
  RefLanguage::cacheMap.clear();
  RefLanguage::englishInsteadOf = 0;
});

std::string ReplaceEscapedLineFeeds(std::string s) {
  // Each replacement is one character long, so at + 1 resumes right behind it.
  for (size_t at = s.find("\\n"); at != std::string::npos; at = s.find("\\n", at + 1)) s.replace(at, 2, "\n");
  return s;
}

// A table cell cannot hold a line feed, so a row for a key with a line break spells it "\n".
std::string EscapeLineFeeds(std::string_view key) {
  std::string s;
  for (char c : key) {
    if (c == '\n') s += "\\n";
    else s += c;
  }
  return s;
}

std::shared_ptr<RefLanguage> FindRow(std::string_view key) {
  if (auto* row = RefLanguage::cacheMap.Find(std::string(key))) return *row;
  // The key is tried as given first; a key with a real line feed is then retried in its escaped
  // spelling.
  if (key.find('\n') != std::string_view::npos)
    if (auto* row = RefLanguage::cacheMap.Find(EscapeLineFeeds(key))) return *row;
  return nullptr;
}
}  // namespace

void RefLanguage::LoadByLine(const RowMap& _value, int _line) {
  // Must come first: it sets lineValue, which the getters below read.
  RefBase::LoadByLine(_value, _line);
  Key = GetString("Key");
  CN = GetString("CN");
  DE = GetString("DE");
  ES = GetString("ES");
  FR = GetString("FR");
  ID = GetString("ID");
  IT = GetString("IT");
  JA = GetString("JA");
  KO = GetString("KO");
  PT = GetString("PT");
  RU = GetString("RU");
  TH = GetString("TH");
  TR = GetString("TR");
  VI = GetString("VI");
  ZH_TW = GetString("ZH_TW");
}

const std::string& RefLanguage::Column(int languageCode) const {
  switch (languageCode) {
    case 40: return CN;
    case 41: return ZH_TW;
    case 15: return DE;
    case 34: return ES;
    case 14: return FR;
    case 20: return ID;
    case 21: return IT;
    case 22: return JA;
    case 23: return KO;
    case 28: return PT;
    case 30: return RU;
    case 36: return TH;
    case 37: return TR;
    case 39: return VI;
    default: return Key;  // English and every language without a column
  }
}

std::string RefLanguage::GetValue(std::string_view _key, bool /*isFormat*/) {
  if (_key.empty()) return std::string();
  std::string text;
  int lang = LanguageMgr::Instance().CurLang();
  // With englishInsteadOf at 22, Japanese shows keys, while a switch to 23 translates again
  // without clearing the field. Its default 0 is not a listed code.
  if (lang == englishInsteadOf) return std::string(_key);
  if (auto row = FindRow(_key)) text = ReplaceEscapedLineFeeds(row->Column(lang));
  if (text.empty()) return std::string(_key);
  return text;
}

std::string RefLanguage::GetValueParam(std::string_view _key, const std::vector<std::string>& _obj) {
  std::string text = GetValue(_key);
  if (!_obj.empty()) return Util::FormatIndexed(text, _obj);
  return text;
}
