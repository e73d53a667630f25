// JSON wrappers for storing collections as text in the preference store.
//
//   Serialization<T>             {"target": [ ... ]}
//   Serialization<TKey, TValue>  {"keys": [ ... ], "values": [ ... ]}   (the map itself is not written)
//
// Element types need nlohmann-json's to_json/from_json. Reading never throws: text that is not
// the wrapper's JSON is logged and reads as empty, and a key repeated in stored data keeps its
// first value, so a damaged save cannot stop the game.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/log.h"

namespace serialization_detail {
// nlohmann-json turns a number into any arithmetic type with a plain cast, which has no defined
// result when the value does not fit; a stored list holding such a number counts as damaged.
template <class T>
std::vector<T> ListOf(const nlohmann::json& j) {
  if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    if (j.is_array())
      for (const auto& v : j) {
        bool fits = true;
        if (v.is_number_unsigned()) fits = std::in_range<T>(v.get<uint64_t>());
        else if (v.is_number_integer()) fits = std::in_range<T>(v.get<int64_t>());
        else if (v.is_number_float())
          fits = v.get<double>() > double(std::numeric_limits<T>::min()) - 1.0 &&
                 v.get<double>() < double(std::numeric_limits<T>::max()) + 1.0;
        if (!fits) throw std::out_of_range("the number " + v.dump() + " is out of range");
      }
  }
  return j.template get<std::vector<T>>();
}
}  // namespace serialization_detail

template <class... Ts>
class Serialization;

template <class T>
class Serialization<T> {
 public:
  std::vector<T> target;

  Serialization() = default;
  explicit Serialization(std::vector<T> list) : target(std::move(list)) {}
  const std::vector<T>& ToList() const { return target; }

  std::string ToJson() const {
    nlohmann::json j;
    j["target"] = target;
    return j.dump();
  }
  // False (and an empty list) when `text` is not a valid wrapper; the reason is logged with `what`.
  bool FromJson(const std::string& text, const std::string& what = "list") {
    target.clear();
    try {
      auto j = nlohmann::json::parse(text);
      if (!j.is_object()) throw std::runtime_error("not an object");
      auto it = j.find("target");
      if (it == j.end() || it->is_null()) return true;  // an absent list is an empty one
      target = serialization_detail::ListOf<T>(*it);
      return true;
    } catch (const std::exception& e) {
      target.clear();
      engine::Log::Error("Stored " + what + " is not a valid list, read as empty: " + e.what());
      return false;
    }
  }
};

template <class TKey, class TValue>
class Serialization<TKey, TValue> {
 public:
  std::vector<TKey> keys;
  std::vector<TValue> values;
  std::map<TKey, TValue> target;

  Serialization() = default;
  explicit Serialization(std::map<TKey, TValue> map) : target(std::move(map)) {}
  const std::map<TKey, TValue>& ToDictionary() const { return target; }

  std::string ToJson() {
    keys.clear();
    values.clear();
    for (auto& [k, v] : target) {
      keys.push_back(k);
      values.push_back(v);
    }
    nlohmann::json j;
    j["keys"] = keys;
    j["values"] = values;
    return j.dump();
  }
  bool FromJson(const std::string& text, const std::string& what = "map") {
    keys.clear();
    values.clear();
    target.clear();
    try {
      auto j = nlohmann::json::parse(text);
      if (!j.is_object()) throw std::runtime_error("not an object");
      if (auto it = j.find("keys"); it != j.end() && !it->is_null()) keys = serialization_detail::ListOf<TKey>(*it);
      if (auto it = j.find("values"); it != j.end() && !it->is_null()) values = serialization_detail::ListOf<TValue>(*it);
    } catch (const std::exception& e) {
      keys.clear();
      values.clear();
      engine::Log::Error("Stored " + what + " is not a valid map, read as empty: " + e.what());
      return false;
    }
    size_t n = std::min(keys.size(), values.size());
    bool clean = true;
    for (size_t i = 0; i < n; ++i) {
      if (!target.emplace(keys[i], values[i]).second) {
        if (clean) engine::Log::Warning("Stored " + what + " repeats a key; the first value is kept");
        clean = false;
      }
    }
    return clean;
  }
};
