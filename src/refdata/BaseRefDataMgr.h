// Loads a record type's table into its store by the naming rule: record type RefShop reads the
// text resource "refdata/shop". `pendings` counts loads started and not yet finished.
#pragma once

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/LocalAssetMgr.h"
#include "core/Singleton.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/routine.h"
#include "refdata/D2TableMgr.h"

namespace refdata_detail {
inline int pendings = 0;
inline const engine::AutoReset resetPendings([] { pendings = 0; });
}  // namespace refdata_detail

template <class T>
class BaseRefDataMgr : public Singleton<T> {
 public:
  // Table loads started and not yet finished (shared by every table manager).
  static int& pendings() {
    (void)&refdata_detail::resetPendings;
    return refdata_detail::pendings;
  }

  // Loads the table of record type TValue into `_table`; complete when this returns (a missing
  // resource is logged by the asset loader and leaves the store as it was).
  template <class TKey, RefRecord TValue>
  static void LoadGeneric(RefStore<TKey, TValue>& _table) {
    ++pendings();
    const std::string shortName = RefShortName(TValue::kRefName);
    engine::Log::Info(fmt::format("LoadTable:<{0}> start ...", shortName));
    LoadInto<TKey, TValue>(_table, shortName);
  }

  // The same load as a delayed routine: it ends once no table load is pending any more.
  template <class TKey, RefRecord TValue>
  static engine::Routine Co_LoadGeneric(RefStore<TKey, TValue>& _table) {
    ++pendings();
    LoadInto<TKey, TValue>(_table, RefShortName(TValue::kRefName));
    co_await engine::WaitUntil{[] { return pendings() <= 0; }};
  }

  // Text to a simple value, as RefBase::ParseValue.
  template <class V>
  static std::optional<V> ParseValue(std::string_view _value) {
    return RefBase::ParseValue<V>(_value);
  }

 protected:
  template <class TKey, RefRecord TValue>
  static void LoadInto(RefStore<TKey, TValue>& _table, const std::string& shortName) {
    LocalAssetMgr::Instance().Load_RefData(shortName, [&_table](std::shared_ptr<engine::TextAsset> text) {
      D2TableMgr::LoadByTable<TKey, TValue>(_table, D2TableMgr::LoadTable(text, 2, 3));
      --pendings();
    });
  }
};
