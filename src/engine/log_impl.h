// Inline part of log.h.
#pragma once

#include <exception>

namespace engine {

// Runs f and reports success as true; a throw is logged and gives false. The inner catches matter
// because an exception leaving this noexcept function, even from formatting the message, would
// terminate the program.
template <class F>
bool Guard(const char* where, F&& f, SourceLocation at) noexcept {
  try {
    f();
    return true;
  } catch (const std::exception& e) {
    try { Log::Error(fmt::format("Exception in {}: {}{}", where, e.what(), SourceSuffix(at))); } catch (...) {}
  } catch (...) {
    try { Log::Error(fmt::format("Exception in {}: unknown{}", where, SourceSuffix(at))); } catch (...) {}
  }
  return false;
}

}  // namespace engine
