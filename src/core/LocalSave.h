// The facade over the preference store that every persisted value goes through. Reads and writes
// act on the store at once; nothing is cached, and nothing is flushed until SaveAll (focus loss,
// quit, the crash hook).
#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "core/Serialization.h"
#include "engine/prefs.h"

// Every key the game stores. Keys built from a prefix end with the decimal id appended directly;
// keys built from an enumeration value are that value's name.
namespace SaveKeys {
inline constexpr const char* LEVEL_ID_TOTAL = "LEVEL_ID_TOTAL";          // int, 1
inline constexpr const char* LEVEL_ID_MAP = "LEVEL_ID_MAP";              // int, 1
inline constexpr const char* LEVEL_ID_TOTAL_PRE = "LEVEL_ID_TOTAL_Pre";  // int, 1
inline constexpr const char* GAME_ITEM_PREFIX = "GameItem_";             // + Rotate / Clear, int, 1
inline constexpr const char* GOLD = "Gold";                              // int, 0
inline constexpr const char* GRADE = "Grade";                            // int, 1
inline constexpr const char* BEST_SCORE = "BestScore";                   // int, 0
inline constexpr const char* SIGN_IN_DAY = "SignInDay";                  // int, 0
inline constexpr const char* GRADE_NUM = "GradeNum";                     // int, 0
inline constexpr const char* GAME_TIMES = "GameTimes";                   // int, 0
inline constexpr const char* RELIVE_TIMES = "ReliveTimes";               // int, 0
inline constexpr const char* TASK_COMPLETE_PREFIX = "TaskComplete";      // + task id, bool, false
inline constexpr const char* OPEN_MUSIC = "OpenMusic";                   // bool, true
inline constexpr const char* OPEN_VIRATE = "OpenVirate";                 // bool, true
inline constexpr const char* USE_ITEM_ID = "UseItemID";                  // int, 0
inline constexpr const char* UNLOCK_ITEM_ID_PREFIX = "UnLockItemId";     // + item id, bool, false
inline constexpr const char* NEW_ITEM_ID_PREFIX = "NewItemId";           // + item id, bool, true
inline constexpr const char* LAST_SIGNED_TIME = "LastSignedTime";        // text, yesterday midnight
inline constexpr const char* RATE_COUNT = "RateCount";                   // int, 0
inline constexpr const char* CUR_LANGUAGE = "CurLanguage";               // int, from the device
inline constexpr const char* REMOVE_AD_KEY = "REMOVE_NO_KEY";            // int, -1 (1 yes, -1 no)
inline constexpr const char* AD_IS_FIRST_OPEN = "AD_IS_FIRST_OPEN";      // int, 1 (1 yes, -1 no)
inline constexpr const char* PLAYER_AD_COUNT = "PLAYER_AD_COUNT";        // int, 0
inline constexpr const char* PLAYER_INTERSTITIAL_AD_COUNT = "PLAYER_INTERSTITIAL_AD_COUNT";  // int, 0
inline constexpr const char* CVSDK_COUNT_MINUTE_KEY = "CVSDK_COUNT_MINUTE_KEY";  // int, -1
inline constexpr const char* CVSDK_FIRST_TIME_KEY = "CVSDK_FIRST_TIME_KEY";      // text, today (UTC)
inline constexpr const char* CVSDK_COUNT_DAY_KEY = "CVSDK_COUNT_DAY_KEY";        // int, 0
}  // namespace SaveKeys

class LocalSave {
 public:
  static int GetInt(const std::string& key, int defaultValue = 0);
  // A stored number outside [lo, hi] (a damaged or edited store) is held at the nearer end,
  // with a warning, so play never goes on from an impossible value.
  static int GetIntInRange(const std::string& key, int defaultValue, int lo, int hi);
  static void SetInt(const std::string& key, int value);
  // Keyed by an enumeration value's name: needs `ToString(E)` next to the enumeration.
  template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
  static int GetInt(E obj, int defaultValue = 0) {
    return GetInt(std::string(ToString(obj)), defaultValue);
  }
  template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
  static void SetInt(E obj, int value) {
    SetInt(std::string(ToString(obj)), value);
  }

  static float GetFloat(const std::string& key, float defaultValue = 0.0f);
  static void SetFloat(const std::string& key, float value);
  static std::string GetString(const std::string& key, const std::string& defaultValue = "");
  static void SetString(const std::string& key, const std::string& value);

  // Stored as 1 / 0; only an exact 1 reads as true.
  static bool GetBool(const std::string& key, bool defaultValue = false);
  static void SetBool(const std::string& key, bool value);

  static bool HasKey(const std::string& key);

  template <class T>
  static void SetList(const std::string& key, const std::vector<T>& list) {
    SetString(key, Serialization<T>(list).ToJson());
  }
  // Missing or empty text reads as an empty list; damaged text is logged and reads as empty.
  template <class T>
  static std::vector<T> GetList(const std::string& key) {
    std::string text = GetString(key, "");
    if (text.empty()) return {};
    Serialization<T> s;
    s.FromJson(text, "list \"" + key + "\"");
    return s.target;
  }

  static void DeleteAll();
  static void SaveAll();

 private:
  static engine::PreferenceStore& Store();
};
