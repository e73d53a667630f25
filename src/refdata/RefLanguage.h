// The language table (refdata/language): one row per text, keyed by its English wording, with
// one column per translation. A key with no row, or an empty cell, shows the key itself.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "refdata/RefBase.h"

class RefLanguage : public RefBase {
 public:
  static constexpr std::string_view kRefName = "RefLanguage";
  static std::shared_ptr<RefLanguage> Create() { return std::make_shared<RefLanguage>(); }
  static inline RefStore<std::string, RefLanguage> cacheMap;

  std::string Key, CN, DE, ES, FR, ID, IT, JA, KO, PT, RU, TH, TR, VI, ZH_TW;

  std::string GetFirstKeyName() const override { return "Key"; }
  std::string_view RefName() const override { return kRefName; }
  void LoadByLine(const RowMap& _value, int _line) override;

  // The cell of this row for a language code; codes without a column read the Key column.
  const std::string& Column(int languageCode) const;

  // The text for `_key` in the current language; "\n" written as two characters in a cell
  // becomes a line feed. `isFormat` has no effect.
  static std::string GetValue(std::string_view _key, bool isFormat = false);
  // GetValue, with {0}, {1}, ... replaced by the arguments when there are any.
  static std::string GetValueParam(std::string_view _key, const std::vector<std::string>& _obj);

  // Set when the front end has no font that draws the current language: every text shows its
  // English key until the language changes (the stored choice is kept).
  static inline int englishInsteadOf = 0;
};
