/*
 * Plays effects when the manager exists and sound is switched on, starts the music and reports
 * what was played. Start sets the click handler even without a sound manager, because Play checks
 * for one again at each click.
 */
#include "progression/GameSound.h"

#include "core/SoundMgr.h"
#include "engine/ui_events.h"
#include "progression/SettingsMgr.h"

namespace GameSound {

void Play(const std::string& name) {
  if (!SoundMgr::HasInstance() || !SettingsMgr::Instance().OpenSound()) return;
  SoundMgr::Instance().PlaySound(name);
}

void Start() {
  engine::Button::onAnyClick = [](engine::Button&) { Play(Button); };
  if (!SoundMgr::HasInstance()) return;
  auto& sm = SoundMgr::Instance();
  // The sources are made on the manager's first frame; make sure they exist now.
  if (!sm.bgSource) sm.Start();
  // Comes before PlayMusic, so the music starts with the stored switches already applied.
  SettingsMgr::Instance().ApplyVolumes();
  sm.PlayMusic(Music);
}

nlohmann::ordered_json StateJson() {
  nlohmann::ordered_json j{{"music", nullptr}, {"sounds_started", 0}, {"last_sound", nullptr},
                           {"recent_sounds", nlohmann::ordered_json::array()}};
  if (!SoundMgr::HasInstance()) return j;
  auto& sm = SoundMgr::Instance();
  if (sm.MusicPlaying()) j["music"] = sm.musicName;
  j["sounds_started"] = sm.soundsStarted;
  if (!sm.lastSound.empty()) j["last_sound"] = sm.lastSound;
  j["recent_sounds"] = sm.recentSounds;
  return j;
}

}  // namespace GameSound
