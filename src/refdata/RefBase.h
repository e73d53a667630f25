// Base of every table record. A record names its key column and reads its own fields from the
// row being loaded through the typed cell getters below, which log a bad cell and go on with a
// default, so one mistyped cell never costs the rest of the table.
//
// A record type tells the loader (D2TableMgr) what it needs through static members:
//   static constexpr std::string_view kRefName = "RefShop";   // class name, for messages
//   static std::shared_ptr<RefShop> Create();                 // an empty record
//   static inline RefStore<int32_t, RefShop> cacheMap;        // its store (key type = store key)
// and through the two virtual operations: GetFirstKeyName (key column) and LoadByLine (fields).
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/log.h"
#include "refdata/EnumMeta.h"
#include "refdata/OrderedMap.h"
#include "refdata/TextUtil.h"

// One parsed row: column name to trimmed cell text.
using RowMap = std::map<std::string, std::string, std::less<>>;

// A record store: key to record, walked in the order the keys were first loaded.
template <class TKey, class TValue>
using RefStore = OrderedMap<TKey, std::shared_ptr<TValue>>;

// Raised inside the loader when a row cannot become a record; the loader logs it and skips the row.
class RefRowError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The name messages use for a simple value type.
template <class T>
std::string RefValueTypeName() {
  if constexpr (std::is_same_v<T, int32_t>) return "Int32";
  else if constexpr (std::is_same_v<T, int64_t>) return "Int64";
  else if constexpr (std::is_same_v<T, float>) return "Single";
  else if constexpr (std::is_same_v<T, bool>) return "Boolean";
  else if constexpr (std::is_same_v<T, std::string>) return "String";
  else if constexpr (TableEnum<T>) return std::string(EnumMeta<T>::name);
  else return "Object";
}

class RefBase {
 public:
  RefBase() = default;
  virtual ~RefBase() = default;

  // Row number as counted by the loader; messages about this record use it.
  int line = 0;
  // The row being read, shared by all record types; set only during one LoadByLine.
  static inline const RowMap* lineValue = nullptr;

  virtual std::string GetFirstKeyName() const { return "refbase"; }
  // Record types call the base first, then read their fields one getter per column.
  virtual void LoadByLine(const RowMap& _value, int _line) {
    lineValue = &_value;
    line = _line;
  }
  void ClearData() { lineValue = nullptr; }
  // Class name of the record type, for messages.
  virtual std::string_view RefName() const { return "RefBase"; }

  int32_t GetInt(std::string_view key) const;
  float GetFloat(std::string_view key) const;
  bool GetBool(std::string_view key) const;
  std::string GetString(std::string_view key) const;

  // Member named by the cell (letter case ignored) or by its number; an empty cell is member 0.
  // An absent column fails the whole row (RefRowError).
  template <TableEnum E>
  E GetEnum(std::string_view key) const {
    const std::string* cell = Cell(key);
    if (!cell) throw RefRowError("Value cannot be null. (Parameter 'value')");
    if (cell->empty()) return static_cast<E>(0);
    if (auto e = EnumFromNameOrNumber<E>(*cell)) return *e;
    engine::Log::Error(fmt::format("字段名{0}:填写错误 {1}枚举不存在{2}这个值, 将返回一个默认值", key,
                                   EnumMeta<E>::name, *cell));
    return static_cast<E>(0);
  }

  // A cell holding values separated by semicolons.
  template <class T>
  std::vector<T> GetList(std::string_view key) const {
    std::vector<T> out;
    const std::string* cell = Cell(key);
    if (!cell || cell->empty()) return out;
    for (auto piece : refdata_text::Split(*cell, ';')) {
      auto v = ParseValue<T>(piece);
      if (!v) {
        LogColumnError(key, *cell);
        out.push_back(T{});
      } else {
        out.push_back(std::move(*v));
      }
    }
    return out;
  }

  // Values read from a given text, separated by `separator`.
  template <class T>
  static std::vector<T> GetList(std::string_view orgi, std::string_view separator) {
    std::vector<T> out;
    if (orgi.empty()) {
      engine::Log::Error(fmt::format("原字符串{0}：为空", orgi));
      return out;
    }
    for (auto piece : refdata_text::Split(orgi, separator)) {
      auto v = ParseValue<T>(piece);
      if (!v) {
        engine::Log::Error(fmt::format("字符串转换失败,原字符串为{0}", orgi));
        out.push_back(T{});
      } else {
        out.push_back(std::move(*v));
      }
    }
    return out;
  }

  // Text to a simple value (32/64-bit integer, float, bool, string or a table enumeration).
  // Empty text is the type's zero; a text that does not convert is logged and gives none, as
  // does a type that is not one of these.
  template <class T>
  static std::optional<T> ParseValue(std::string_view _value);

 protected:
  // The cell of `key` in the current row, or null after logging the column error.
  const std::string* Cell(std::string_view key) const;
  void LogColumnError(std::string_view key, std::string_view cell) const;

 private:
  static void LogParseFailure(std::string_view type, std::string_view value, std::string_view why);
};

template <class T>
std::optional<T> RefBase::ParseValue(std::string_view _value) {
  using namespace refdata_text;
  if (_value.empty()) return T{};
  std::string_view v = Trim(_value);
  auto fail = [&](std::string_view why) -> std::optional<T> {
    LogParseFailure(RefValueTypeName<T>(), v, why);
    return std::nullopt;
  };
  if constexpr (TableEnum<T>) {
    if (auto e = EnumFromNameOrNumber<T>(v)) return *e;
    return fail(v.empty() ? std::string("Must specify valid information for parsing in the string.")
                          : fmt::format("Requested value '{}' was not found.", v));
  } else if constexpr (std::is_same_v<T, std::string>) {
    return std::string(v);
  } else if constexpr (std::is_same_v<T, float>) {
    if (v.empty() || v == "0") return 0.0f;
    if (auto f = ParseFloat(v)) return *f;
    return fail("Input string was not in a correct format.");
  } else if constexpr (std::is_same_v<T, int32_t>) {
    if (v.empty()) return 0;
    if (auto n = ParseInt32(v)) return *n;
    return fail(ParseInt64(v) ? "Value was either too large or too small for an Int32."
                              : "Input string was not in a correct format.");
  } else if constexpr (std::is_same_v<T, bool>) {
    if (EqualsIgnoreCase(v, "true")) return true;
    if (EqualsIgnoreCase(v, "false")) return false;
    return fail(fmt::format("String '{}' was not recognized as a valid Boolean.", v));
  } else if constexpr (std::is_same_v<T, int64_t>) {
    if (auto n = ParseInt64(v)) return *n;
    return fail("Input string was not in a correct format.");
  } else {
    return std::nullopt;
  }
}
