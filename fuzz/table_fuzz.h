// One fuzz input through the table parser and the typed loader of every record type. Shared by
// the libFuzzer target and the corpus test, so the corpus is replayed on every test run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/Util.h"
#include "refdata/D2TableMgr.h"
#include "refdata/RefLanguage.h"
#include "refdata/RefShop.h"
#include "refdata/RefSign.h"
#include "refdata/RefTask.h"

inline void RunTableFuzzInput(std::string_view data) {
  // The first byte picks the header and first data lines (1..3 each), the rest is the text.
  int fieldLine = 2, contentLine = 3;
  if (!data.empty()) {
    auto b = static_cast<unsigned char>(data.front());
    fieldLine = 1 + b % 3;
    contentLine = 1 + (b / 3) % 3;
  }
  for (int pass = 0; pass < 2; ++pass) {
    RawTable raw = pass == 0 ? D2TableMgr::LoadTableByText("fuzz", data)
                             : D2TableMgr::LoadTableByText("fuzz", data.substr(data.empty() ? 0 : 1), fieldLine,
                                                           contentLine);
    RefStore<int32_t, RefShop> shop;
    RefStore<int32_t, RefSign> sign;
    RefStore<int32_t, RefTask> task;
    RefStore<std::string, RefLanguage> language;
    D2TableMgr::LoadByTable<int32_t, RefShop>(shop, raw);
    D2TableMgr::LoadByTable<int32_t, RefSign>(sign, raw);
    D2TableMgr::LoadByTable<int32_t, RefTask>(task, raw);
    D2TableMgr::LoadByTable<std::string, RefLanguage>(language, raw);
    // Every loaded text is a format the game may show.
    for (const auto& [key, rec] : language) {
      (void)Util::FormatIndexed(rec->Key, {"1", "x"});
      (void)Util::FormatIndexed(rec->CN, {});
    }
  }
  (void)RefBase::GetList<int32_t>(data, ";");
  (void)RefBase::GetList<float>(data, "\t");
  (void)RefBase::ParseValue<TaskType>(data);
  (void)RefBase::ParseValue<int64_t>(data);
}

inline int FuzzTable(const uint8_t* data, size_t size) {
  RunTableFuzzInput(size ? std::string_view(reinterpret_cast<const char*>(data), size) : std::string_view());
  return 0;
}
