// Simple (unqualified) type names for scene objects and log lines, the way the engine names a
// component type: "CoDelegator", not "N7Corvalt...E".
#pragma once

#include <string>
#include <typeinfo>

namespace core_detail {

// Demangled name without namespaces or template arguments' qualification of the outer type.
std::string SimpleTypeName(const std::type_info& t);

}  // namespace core_detail

template <class T>
const std::string& SimpleTypeName() {
  static const std::string name = core_detail::SimpleTypeName(typeid(T));
  return name;
}
