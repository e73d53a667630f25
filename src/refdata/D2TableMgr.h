// Reads tab-separated reference tables: text -> raw table -> typed records.
//
// Text format: UTF-8, tab between cells, line feed between lines. Line 1 is free text for
// people, line 2 the column names, data from line 3. A row is keyed by its first cell exactly as
// it stands (untrimmed); cells are trimmed. Problems are logged and the row is skipped; parsing
// and loading always go on with the next row.
#pragma once

#include <fmt/format.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/log.h"
#include "engine/resources.h"
#include "refdata/RefBase.h"

// Rows in file order, keyed by their first cell.
using RawTable = OrderedMap<std::string, RowMap>;

// A record type the loader can fill (see RefBase.h).
template <class T>
concept RefRecord = std::is_base_of_v<RefBase, T> && requires {
  { T::kRefName } -> std::convertible_to<std::string_view>;
  { T::Create() } -> std::convertible_to<std::shared_ptr<T>>;
};

// "RefShop" -> "shop": the table's short name, which is also its resource name under refdata/.
std::string RefShortName(std::string_view refName);

class D2TableMgr {
 public:
  // No resource gives an empty table; otherwise the resource's name names the table in messages.
  static RawTable LoadTable(const std::shared_ptr<engine::TextAsset>& tableText, int fieldLine = 2,
                            int contentLine = 3);
  static RawTable LoadTableByText(const std::string& tableName, std::string_view tableText, int fieldLine = 2,
                                  int contentLine = 3);

  // Loads every row of `tableInfo` into `_table`; a row with an existing key replaces that
  // record (last row wins). Logs the end line with the store's size. Always true.
  template <class TKey, RefRecord TValue>
  static bool LoadByTable(RefStore<TKey, TValue>& _table, const RawTable& tableInfo) {
    const std::string shortName = RefShortName(TValue::kRefName);
    // The loader's own row counter: it starts at the default first data line and counts only
    // the rows that reached it, so it matches the file only for a tidy file.
    int line = 3;
    for (const auto& [firstCell, row] : tableInfo) {
      (void)firstCell;
      LoadGenericLineBySelf<TKey, TValue>(_table, row, line, shortName);
      ++line;
    }
    engine::Log::Info(fmt::format("LoadTable:<{0}> end !!! cnt:{1}", shortName, _table.size()));
    return true;
  }

  // Loads one row into the store. False (and logged) when the row cannot become a record.
  template <class TKey, RefRecord TValue>
  static bool LoadGenericLineBySelf(RefStore<TKey, TValue>& _table, const RowMap& _value, int _line) {
    return LoadGenericLineBySelf<TKey, TValue>(_table, _value, _line, RefShortName(TValue::kRefName));
  }

 private:
  template <class TKey, RefRecord TValue>
  static bool LoadGenericLineBySelf(RefStore<TKey, TValue>& _table, const RowMap& _value, int _line,
                                    const std::string& shortName) {
    try {
      std::shared_ptr<TValue> record = TValue::Create();
      const std::string keyName = record->GetFirstKeyName();
      auto it = _value.find(keyName);
      const std::string* cell = it == _value.end() ? nullptr : &it->second;
      TKey key = KeyFromCell<TKey>(cell, keyName);
      record->LoadByLine(_value, _line);
      record->ClearData();
      _table.Set(key, std::move(record));
      return true;
    } catch (const std::exception& e) {
      RefBase::lineValue = nullptr;
      engine::Log::Error(e.what());
      engine::Log::Error(fmt::format("{0}表第{1}行解析错误 字段填写错误或是枚举不存在或是存在空行", shortName, _line));
      return false;
    }
  }

  template <class TKey>
  static TKey KeyFromCell(const std::string* cell, const std::string& keyName) {
    if constexpr (std::is_same_v<TKey, int32_t>) {
      return cell ? refdata_text::ParseInt32(*cell).value_or(0) : 0;
    } else if constexpr (std::is_same_v<TKey, std::string>) {
      if (!cell) throw RefRowError(fmt::format("The given key '{}' was not present in the dictionary.", keyName));
      return *cell;
    } else if constexpr (TableEnum<TKey>) {
      if (!cell) throw RefRowError("Value cannot be null. (Parameter 'value')");
      if (auto e = EnumFromName<TKey>(*cell)) return *e;
      throw RefRowError(fmt::format("Requested value '{}' was not found.", *cell));
    } else {
      return TKey{};
    }
  }
};
