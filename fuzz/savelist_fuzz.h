// One fuzz input as a stored JSON list or map (the text LocalSave keeps under a key): read as
// lists and maps of the element types the store is used with, through the facade and the
// wrappers, with the promise that a value written back reads back the same.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/LocalSave.h"
#include "core/Serialization.h"
#include "fuzz_support.h"

namespace fuzz {

template <class T>
bool Finite(const std::vector<T>& v) {
  if constexpr (std::is_floating_point_v<T>) {
    for (T x : v)
      if (!std::isfinite(x)) return false;
  }
  return true;
}

template <class T>
void StoredListRoundTrip(const std::string& text) {
  LocalSave::SetString("fuzz", text);
  std::vector<T> list = LocalSave::GetList<T>("fuzz");
  Serialization<T> direct;
  bool clean = direct.FromJson(text);
  FUZZ_CHECK(direct.target == list);
  FUZZ_CHECK(clean || list.empty());
  // Infinite floats have no JSON form; everything else must survive a write and a read.
  if (!Finite(list)) return;
  LocalSave::SetList("fuzz", list);
  FUZZ_CHECK(LocalSave::GetList<T>("fuzz") == list);
}

template <class K, class V>
void StoredMapRoundTrip(const std::string& text) {
  Serialization<K, V> s;
  s.FromJson(text);
  FUZZ_CHECK(s.target.size() <= std::min(s.keys.size(), s.values.size()));
  Serialization<K, V> again;
  Serialization<K, V> out(s.target);
  FUZZ_CHECK(again.FromJson(out.ToJson()));
  FUZZ_CHECK(again.target == s.target);
}

}  // namespace fuzz

inline int FuzzSaveList(const uint8_t* data, size_t size) {
  fuzz::FreshWorld world;
  const std::string text(fuzz::Text(data, size));
  fuzz::StoredListRoundTrip<int>(text);
  fuzz::StoredListRoundTrip<float>(text);
  fuzz::StoredListRoundTrip<bool>(text);
  fuzz::StoredListRoundTrip<std::string>(text);
  fuzz::StoredMapRoundTrip<std::string, int>(text);
  fuzz::StoredMapRoundTrip<int, std::string>(text);
  return 0;
}
