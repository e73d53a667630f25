// Loosely typed values carried by analytics reports: a list form (the values of one event) and
// a dictionary form (named properties, kept in the order they were added).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace Corvalt::Bundles::Internal {

using EventValue = std::variant<std::string, int, int64_t, float, double, bool>;
using EventValues = std::vector<EventValue>;
using EventProperties = std::vector<std::pair<std::string, EventValue>>;
// "No dictionary" and "an empty dictionary" mean different things to the dispatcher.
using OptionalProperties = std::optional<EventProperties>;

// The ordinary text form: integers in decimal, shortest round-trip text for floating point,
// True / False for booleans.
std::string ToText(const EventValue& v);
nlohmann::json ToJson(const EventValue& v);
nlohmann::json ToJson(const OptionalProperties& p);

}  // namespace Corvalt::Bundles::Internal
