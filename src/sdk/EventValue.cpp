/*
 * Turns analytics values into text or JSON by visiting the type each variant holds.
 */
#include "sdk/EventValue.h"

#include <fmt/format.h>

namespace Corvalt::Bundles::Internal {

std::string ToText(const EventValue& v) {
  return std::visit(
      [](const auto& x) -> std::string {
        using T = std::decay_t<decltype(x)>;
        // bool needs its own branch, since fmt would print it in lower case.
        if constexpr (std::is_same_v<T, std::string>) return x;
        else if constexpr (std::is_same_v<T, bool>) return x ? "True" : "False";
        else return fmt::format("{}", x);
      },
      v);
}

nlohmann::json ToJson(const EventValue& v) {
  return std::visit([](const auto& x) { return nlohmann::json(x); }, v);
}

nlohmann::json ToJson(const OptionalProperties& p) {
  // No dictionary becomes JSON null, while an empty one becomes {}.
  if (!p) return nullptr;
  nlohmann::json j = nlohmann::json::object();
  // A repeated name keeps its last value.
  for (const auto& [k, v] : *p) j[k] = ToJson(v);
  return j;
}

}  // namespace Corvalt::Bundles::Internal
