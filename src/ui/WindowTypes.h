// The settings vocabulary of windows: which layer canvas a window lives on, how it shows and
// hides, and whether a dimming mask is lent out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class WindowType : int32_t {
  Normal = 0,
  Modal = 1,
  Tips = 2,
  System = 3,
};

// Used for both the show and the hide animation.
enum class OpenAnimType : int32_t {
  None = 0,
  Position = 1,
  Scale = 2,
  Alpha = 3,
  ScaleAndAlpha = 4,
  Custom = 5,
};

enum class UIMaskState : int32_t {
  None = 0,  // free
  Use = 1,   // lent to a window
};

// Enumerator names; values outside an enumeration give their number.
std::string ToString(WindowType t);
std::string ToString(OpenAnimType t);
std::string ToString(UIMaskState s);
// The enumerator with this name; none for anything else.
std::optional<WindowType> ParseWindowType(const std::string& name);
std::optional<OpenAnimType> ParseOpenAnimType(const std::string& name);
