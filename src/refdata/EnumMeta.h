// Member names of the enumerations that table cells name. The loader reads an enumeration cell by
// name (letter case ignored) or by number, so each such enumeration lists its members here:
//
//   template <> struct EnumMeta<UnLockType> {
//     static constexpr std::string_view name = "UnLockType";
//     static constexpr std::array<EnumMember, 3> members{{{"None", 0}, {"Gold", 1}, {"Task", 2}}};
//   };
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "refdata/TextUtil.h"

struct EnumMember {
  std::string_view name;
  int value;
};

template <class E>
struct EnumMeta;  // specialised next to each enumeration

template <class E>
concept TableEnum = std::is_enum_v<E> && requires {
  { EnumMeta<E>::name } -> std::convertible_to<std::string_view>;
  EnumMeta<E>::members;
};

// The member whose name matches `text`, letter case ignored.
template <TableEnum E>
std::optional<E> EnumFromName(std::string_view text) {
  for (const auto& m : EnumMeta<E>::members)
    if (refdata_text::EqualsIgnoreCase(m.name, text)) return static_cast<E>(m.value);
  return std::nullopt;
}

// By name, or by decimal value when a member has that value.
template <TableEnum E>
std::optional<E> EnumFromNameOrNumber(std::string_view text) {
  if (auto e = EnumFromName<E>(text)) return e;
  if (auto n = refdata_text::ParseInt32(text))
    for (const auto& m : EnumMeta<E>::members)
      if (m.value == *n) return static_cast<E>(m.value);
  return std::nullopt;
}

// The member's name, or its number for a value outside the enumeration.
template <TableEnum E>
std::string EnumName(E e) {
  for (const auto& m : EnumMeta<E>::members)
    if (m.value == static_cast<int>(e)) return std::string(m.name);
  return std::to_string(static_cast<int>(e));
}
