/*
 * Turns the window enumerations into names and back, and fills WindowInfo from template fields.
 * Both directions share the name tables, so a name that can be parsed is also the one printed.
 */
#include "ui/WindowInfo.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "engine/log.h"
#include "engine/registry.h"

namespace {
// A name's position is its enumerator's number: "Tips" at index 2 stands for value 2. Reordering a
// table without the enumeration would change what templates mean.
constexpr std::array<const char*, 4> kWindowTypeNames = {"Normal", "Modal", "Tips", "System"};
constexpr std::array<const char*, 6> kAnimNames = {"None", "Position", "Scale", "Alpha", "ScaleAndAlpha", "Custom"};

template <class E, size_t N>
std::string NameOf(E v, const std::array<const char*, N>& names) {
  // A value outside the table is printed as its number, so -1 gives "-1".
  auto i = static_cast<int32_t>(v);
  return i >= 0 && size_t(i) < N ? names[size_t(i)] : std::to_string(i);
}

template <class E, size_t N>
std::optional<E> Parse(const std::string& s, const std::array<const char*, N>& names) {
  // The match is exact, including case: "scale" does not find "Scale".
  for (size_t i = 0; i < N; ++i)
    if (s == names[i]) return static_cast<E>(i);
  return std::nullopt;
}

// Templates name the value ("Scale") or give its number. A name the game does not know is kept
// as a value outside the enumeration, so the window reports it where it is used.
template <class E, size_t N>
void ReadEnum(engine::FieldReader& f, const char* key, E& out, const std::array<const char*, N>& names) {
  // An absent key leaves `out` at the component's default.
  if (!f.Has(key)) return;
  const auto& j = f.json()[key];
  if (j.is_number_integer()) {
    // The number is not checked against the table: 9 is kept as 9, outside the enumeration just
    // like an unknown name.
    out = static_cast<E>(j.template get<int32_t>());
    return;
  }
  std::string name = f.String(key);
  if (auto v = Parse<E>(name, names)) {
    out = *v;
    return;
  }
  engine::Log::Warning(fmt::format("WindowInfo: unknown {} \"{}\"", key, name));
  out = static_cast<E>(-1);
}
}  // namespace

std::string ToString(WindowType t) { return NameOf(t, kWindowTypeNames); }
std::string ToString(OpenAnimType t) { return NameOf(t, kAnimNames); }
std::string ToString(UIMaskState s) { return s == UIMaskState::None ? "None" : s == UIMaskState::Use ? "Use" : std::to_string(int(s)); }
std::optional<WindowType> ParseWindowType(const std::string& name) { return Parse<WindowType>(name, kWindowTypeNames); }
std::optional<OpenAnimType> ParseOpenAnimType(const std::string& name) { return Parse<OpenAnimType>(name, kAnimNames); }

HEXODUS_COMPONENT(WindowInfo, [](WindowInfo& w, engine::FieldReader& f) {
  ReadEnum(f, "windowType", w.windowType, kWindowTypeNames);
  ReadEnum(f, "openAnimType", w.openAnimType, kAnimNames);
  ReadEnum(f, "closeAnimType", w.closeAnimType, kAnimNames);
  // The argument order matters: std::max returns its first argument when the comparison is false,
  // as it is with NaN. Swapped, NaN would get through.
  w.animTime = std::max(0.0f, f.Float("animTime", w.animTime));  // NaN and negatives: no tween time
  w.closeOnEmpty = f.Bool("closeOnEmpty", w.closeOnEmpty);
  w.mask = f.Bool("mask", w.mask);
  w.defaultPos = f.Vec3("defaultPos", w.defaultPos);
  w.openPos = f.Vec3("openPos", w.openPos);
  w.group = f.Int("group", w.group);
});
