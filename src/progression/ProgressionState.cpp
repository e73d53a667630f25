/*
 * Gathers progress figures from the singleton managers and hands them to StateOut as JSON.
 * CaptureProgressionState copies the values into a plain struct, ProgressionStateJson names them,
 * and RegisterProgressionStateOut adds the contributors. The registered lambdas hold no data: the
 * managers are read when a lambda runs, not when it is registered.
 */
#include "progression/ProgressionState.h"

#include "progression/GameSound.h"
#include "progression/SettingsMgr.h"

#include "core/GameHost.h"

#include "progression/CurrencyMgr.h"
#include "progression/GradeMgr.h"
#include "progression/ScoreMgr.h"
#include "progression/SignMgr.h"
#include "refdata/LanguageMgr.h"
#include "refdata/RefLanguage.h"
#include "refdata/RefShop.h"
#include "refdata/RefSign.h"
#include "refdata/RefTask.h"

ProgressionState CaptureProgressionState() {
  ProgressionState s;
  s.gold = CurrencyMgr::Instance().Gold();
  s.grade = GradeMgr::Instance().CurGrade();
  s.best_score = ScoreMgr::Instance().BestScore();
  s.sign_in_day = SignMgr::Instance().SignDay();
  s.language = LanguageMgr::Instance().CurLang();
  // The four record counts are the sizes of the table stores at this moment, so a table that has
  // not been loaded yet counts as 0.
  s.shop_records = RefShop::cacheMap.size();
  s.sign_records = RefSign::cacheMap.size();
  s.task_records = RefTask::cacheMap.size();
  s.language_records = RefLanguage::cacheMap.size();
  return s;
}

nlohmann::ordered_json ProgressionStateJson() {
  const ProgressionState s = CaptureProgressionState();
  // A list made up of name and value pairs becomes a JSON object, and ordered_json keeps the keys
  // in the order written here.
  return {{"gold", s.gold},
          {"grade", s.grade},
          {"best_score", s.best_score},
          {"sign_in_day", s.sign_in_day},
          {"language", s.language},
          {"shop_records", s.shop_records},
          {"sign_records", s.sign_records},
          {"task_records", s.task_records},
          {"language_records", s.language_records}};
}

void RegisterProgressionStateOut() {
  // The snapshot's contributor list lives for the process, so register only once.
  static const bool registered = [] {
    StateOut::Register("", [] { return ProgressionStateJson(); });
    StateOut::Register("audio", [] { return GameSound::StateJson(); });
    StateOut::Register("settings", [] {
      auto& s = SettingsMgr::Instance();
      // The language is written here as its code, while the progression object carries the CurLang
      // value itself.
      return nlohmann::ordered_json{{"music", s.OpenMusic()},
                                    {"sound", s.OpenSound()},
                                    {"vibration", s.OpenVirate()},
                                    {"language", LanguageMgr::ToCode(LanguageMgr::Instance().CurLang())}};
    });
    return true;
  }();
  (void)registered;
}
