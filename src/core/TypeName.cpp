/*
 * Demangles a type's runtime name and keeps only its last identifier; the mangled name is used
 * when demangling fails.
 */
#include "core/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace core_detail {

std::string SimpleTypeName(const std::type_info& t) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status), std::free);
  std::string full = (status == 0 && d) ? std::string(d.get()) : std::string(t.name());
  // Drop template arguments, then every namespace or enclosing class.
  if (auto lt = full.find('<'); lt != std::string::npos) full.erase(lt);
  // For a::Box<b::C> the cut at '<' comes first, so rfind sees a::Box and leaves Box.
  if (auto colon = full.rfind("::"); colon != std::string::npos) full.erase(0, colon + 2);
  return full;
}

}  // namespace core_detail
