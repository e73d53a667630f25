/*
 * Keeps the three switches in the store, each on until a value is saved, and passes the music and
 * sound ones to the sound manager.
 */
#include "progression/SettingsMgr.h"

#include "core/LocalSave.h"
#include "core/SoundMgr.h"

bool SettingsMgr::OpenMusic() const { return LocalSave::GetBool(MUSIC_KEY, true); }
void SettingsMgr::SetOpenMusic(bool on) {
  // Must come before ApplyVolumes, which reads the switch back from the store.
  LocalSave::SetBool(MUSIC_KEY, on);
  ApplyVolumes();
}
bool SettingsMgr::OpenSound() const { return LocalSave::GetBool(SOUND_KEY, true); }
void SettingsMgr::SetOpenSound(bool on) {
  LocalSave::SetBool(SOUND_KEY, on);
  ApplyVolumes();
}
bool SettingsMgr::OpenVirate() const { return LocalSave::GetBool(VIRATE_KEY, true); }
void SettingsMgr::SetOpenVirate(bool on) { LocalSave::SetBool(VIRATE_KEY, on); }

void SettingsMgr::ApplyVolumes() const {
  if (!SoundMgr::HasInstance()) return;
  auto& sm = SoundMgr::Instance();
  // The second argument is true when the switch is off.
  sm.SetMusicVol(1.0f, !OpenMusic());
  sm.SetSoundVo(1.0f, !OpenSound());
}
