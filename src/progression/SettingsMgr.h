// Music, sound and vibration switches, read from and written to the store on every access.
// Changing the music or sound switch also turns the sound manager's sources up or down.
#pragma once

#include <string>

#include "core/Singleton.h"

class SettingsMgr : public Singleton<SettingsMgr> {
 public:
  const std::string MUSIC_KEY = "OpenMusic";
  const std::string VIRATE_KEY = "OpenVirate";
  // Sound effects have their own switch beside the music's.
  const std::string SOUND_KEY = "OpenSound";

  bool OpenMusic() const;
  void SetOpenMusic(bool on);
  bool OpenSound() const;
  void SetOpenSound(bool on);
  // Vibration is stored for phones; the desktop has nothing to vibrate.
  bool OpenVirate() const;
  void SetOpenVirate(bool on);

  // Applies the stored switches to the sound manager's sources (when it exists).
  void ApplyVolumes() const;

  void Init() {}
  void Clear() {}
};
