// Music and vibration switches, read from and written to the store on every access.
#pragma once

#include <string>

#include "core/Singleton.h"

class SettingsMgr : public Singleton<SettingsMgr> {
 public:
  const std::string MUSIC_KEY = "OpenMusic";
  const std::string VIRATE_KEY = "OpenVirate";

  bool OpenMusic() const;
  void SetOpenMusic(bool on);
  bool OpenVirate() const;
  void SetOpenVirate(bool on);

  void Init() {}
  void Clear() {}
};
