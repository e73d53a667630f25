/*
 * Turns JSON members into typed values for components and keeps the table that maps type names to
 * component factories. A component's read function asks a FieldReader for one member at a time; a
 * bad value leaves the default in place and adds a line to the reader's error list, so reading
 * continues. References to other objects are only queued here, because their targets may not be
 * built yet. The table is one process-wide map, filled by registration and then searched by name
 * or by C++ class.
 */
#include "engine/registry.h"

#include <cmath>
#include <limits>
#include <map>

#include "engine/log.h"

namespace engine {

using Json = nlohmann::json;

namespace {
const char* KindName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "an array";
    case Json::value_t::string: return "a string";
    case Json::value_t::boolean: return "a boolean";
    case Json::value_t::binary: return "binary";
    case Json::value_t::discarded: return "nothing";
    // Signed, unsigned and floating-point values are separate types in the JSON library; all three
    // end here.
    default: return "a number";
  }
}

// Needs room for maxN floats in out. Elements past the array's length keep what the caller put
// there, which is how Col gets its alpha of 1 from a three-element array. On failure out may be
// partly written.
bool ReadFloats(const Json& v, size_t minN, size_t maxN, float* out) {
  if (!v.is_array() || v.size() < minN || v.size() > maxN) return false;
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) return false;
    out[i] = v[i].get<float>();
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

// j is held by reference, so the JSON must outlive the reader.
FieldReader::FieldReader(const Json& j, std::string context) : j_(j), context_(std::move(context)) {}

// The accessors ask this first because the const operator[] of the JSON library requires the
// member to exist. A member set to null counts as present.
bool FieldReader::Has(const char* key) const { return j_.is_object() && j_.contains(key); }

// Every accessor: a missing member gives the default quietly, a member of the wrong type gives
// the default and records why, so one typo in a file does not stop the whole object.
#define HEXODUS_FIELD_PRELUDE                      \
  if (!Has(key)) return def;                       \
  const Json& v = j_[key];

namespace {
std::string Problem(const std::string& context, const char* key, const char* want, const Json& v) {
  return context + ": \"" + key + "\" should be " + want + ", not " + KindName(v);
}
}  // namespace

bool FieldReader::Bool(const char* key, bool def) {
  HEXODUS_FIELD_PRELUDE
  if (v.is_boolean()) return v.get<bool>();
  // 0 and 1 are what hand-written files and older tools use for switches.
  if (v.is_number_integer() && (v.get<int64_t>() == 0 || v.get<int64_t>() == 1)) return v.get<int64_t>() == 1;
  errors_.push_back(Problem(context_, key, "true or false", v));
  return def;
}

int FieldReader::Int(const char* key, int def) {
  HEXODUS_FIELD_PRELUDE
  if (v.is_number()) {
    double d = v.get<double>();
    // Judged by value, not by spelling: 3.0 is accepted as 3, while 2.5 and 3000000000 are
    // reported and give the default. The range check comes before the casts, which could not
    // represent a larger value.
    if (d == std::floor(d) && d >= double(std::numeric_limits<int>::min()) &&
        d <= double(std::numeric_limits<int>::max()))
      return v.is_number_float() ? int(d) : int(v.get<int64_t>());
    errors_.push_back(context_ + ": \"" + key + "\" should be a whole number in range, not " + v.dump());
    return def;
  }
  errors_.push_back(Problem(context_, key, "a whole number", v));
  return def;
}

float FieldReader::Float(const char* key, float def) {
  HEXODUS_FIELD_PRELUDE
  if (v.is_number()) return v.get<float>();
  errors_.push_back(Problem(context_, key, "a number", v));
  return def;
}

std::string FieldReader::String(const char* key, const std::string& def) {
  HEXODUS_FIELD_PRELUDE
  if (v.is_string()) return v.get<std::string>();
  errors_.push_back(Problem(context_, key, "a string", v));
  return def;
}

Vector2 FieldReader::Vec2(const char* key, Vector2 def) {
  HEXODUS_FIELD_PRELUDE
  float f[2];
  if (ReadFloats(v, 2, 2, f)) return {f[0], f[1]};
  errors_.push_back(Problem(context_, key, "[x, y]", v));
  return def;
}

Vector3 FieldReader::Vec3(const char* key, Vector3 def) {
  HEXODUS_FIELD_PRELUDE
  float f[3];
  if (ReadFloats(v, 3, 3, f)) return {f[0], f[1], f[2]};
  errors_.push_back(Problem(context_, key, "[x, y, z]", v));
  return def;
}

Color FieldReader::Col(const char* key, Color def) {
  HEXODUS_FIELD_PRELUDE
  float f[4] = {0, 0, 0, 1};
  if (ReadFloats(v, 3, 4, f)) return {f[0], f[1], f[2], f[3]};
  // "#RRGGBB" or "#RRGGBBAA", as colour pickers give them.
  if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if (s.size() == 7 || s.size() == 9) {
      if (s[0] == '#') {
        int c[4] = {0, 0, 0, 255};
        bool ok = true;
        // Each step reads two digits after the '#': i = 0, 2, 4 for seven characters, and 6 as
        // well for nine. "#FF8000" gives 255, 128, 0 and keeps alpha at 255, so the colour is
        // about (1, 0.5, 0, 1).
        for (size_t i = 0; i + 1 < s.size() && ok; i += 2) {
          int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
          ok = hi >= 0 && lo >= 0;
          // With a bad digit this value is meaningless, but ok is then false, which ends the loop
          // and discards c.
          c[i / 2] = hi * 16 + lo;
        }
        if (ok) return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
      }
    }
  }
  errors_.push_back(Problem(context_, key, "[r, g, b(, a)] or \"#RRGGBB(AA)\"", v));
  return def;
}

std::vector<std::string> FieldReader::Strings(const char* key) {
  std::vector<std::string> out;
  if (!Has(key)) return out;
  const Json& v = j_[key];
  if (v.is_array()) {
    for (auto& e : v) {
      if (!e.is_string()) {
        errors_.push_back(Problem(context_, key, "a list of strings", v));
        // All or nothing: one element of another type also drops the strings already collected.
        return {};
      }
      out.push_back(e.get<std::string>());
    }
    return out;
  }
  errors_.push_back(Problem(context_, key, "a list of strings", v));
  return out;
}

void FieldReader::ObjectRef(const char* key, std::function<void(GameObject*)> set) {
  if (!Has(key)) return;
  const Json& v = j_[key];
  if (v.is_null()) return;  // an explicit "no object"
  if (!v.is_string()) {
    errors_.push_back(Problem(context_, key, "an object path", v));
    return;
  }
  // The setter is not called for a missing, null or mistyped member, so the target keeps its
  // initial value.
  deferred_.push_back({v.get<std::string>(), std::move(set)});
}

#undef HEXODUS_FIELD_PRELUDE

// ---------------- registry ----------------

namespace {
std::map<std::string, ComponentType>& types() {
  // Created on first use, so registrations run by static initialisers in other source files find a
  // constructed map whatever their order.
  static std::map<std::string, ComponentType> t;
  return t;
}
}  // namespace

void ComponentRegistry::Register(ComponentType t) {
  std::string name = t.name;
  types()[name] = std::move(t);
}

const ComponentType* ComponentRegistry::Find(const std::string& name) {
  auto it = types().find(name);
  // The pointer stays valid as more types are added, since map nodes do not move; registering the
  // same name again changes the entry it points to.
  return it == types().end() ? nullptr : &it->second;
}

const ComponentType* ComponentRegistry::FindByType(std::type_index t) {
  const ComponentType* found = nullptr;
  for (auto& [n, ct] : types())
    if (ct.type == t) found = &ct;
  return found;
}

std::vector<std::string> ComponentRegistry::Names() {
  std::vector<std::string> out;
  for (auto& [n, ct] : types()) out.push_back(n);
  return out;
}

}  // namespace engine
