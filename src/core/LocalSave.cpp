/*
 * Forwards typed reads and writes to the engine's preference store, which is asked for on each
 * call and not kept here. Booleans are built on the integer calls.
 */
#include "core/LocalSave.h"

#include <algorithm>

#include <fmt/format.h>

#include "engine/log.h"

engine::PreferenceStore& LocalSave::Store() { return engine::Prefs::Get(); }

int LocalSave::GetInt(const std::string& key, int defaultValue) { return Store().GetInt(key, defaultValue); }
void LocalSave::SetInt(const std::string& key, int value) { Store().SetInt(key, value); }
// Only the returned value is clamped; the store keeps the old number, so the warning repeats on
// each read. With 0 to 5, a stored 12 reads as 5. The default is clamped too, and lo must not
// exceed hi.
int LocalSave::GetIntInRange(const std::string& key, int defaultValue, int lo, int hi) {
  int v = GetInt(key, defaultValue);
  int held = std::clamp(v, lo, hi);
  if (held != v)
    engine::Log::Warning(fmt::format("Stored \"{}\" is {}, outside {} to {}; it reads as {}", key, v, lo, hi, held));
  return held;
}
float LocalSave::GetFloat(const std::string& key, float defaultValue) { return Store().GetFloat(key, defaultValue); }
void LocalSave::SetFloat(const std::string& key, float value) { Store().SetFloat(key, value); }
std::string LocalSave::GetString(const std::string& key, const std::string& defaultValue) {
  return Store().GetString(key, defaultValue);
}
void LocalSave::SetString(const std::string& key, const std::string& value) { Store().SetString(key, value); }
// The default goes through the same 1 or 0 form, so a missing key gives it back unchanged, while a
// stored 2 reads as false.
bool LocalSave::GetBool(const std::string& key, bool defaultValue) { return GetInt(key, defaultValue ? 1 : 0) == 1; }
void LocalSave::SetBool(const std::string& key, bool value) { SetInt(key, value ? 1 : 0); }
bool LocalSave::HasKey(const std::string& key) { return Store().HasKey(key); }
void LocalSave::DeleteAll() { Store().DeleteAll(); }
void LocalSave::SaveAll() { Store().Save(); }
