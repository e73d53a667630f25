// Background music and short sounds by name: a looping source for music, one for one-shot sounds
// (they may overlap), and a per-name cool-down so one sound is not started twice within 0.1 s.
// Lives on the start-up object for the whole run.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Singleton.h"
#include "engine/audio.h"

class SoundMgr : public SingletonMonoBehavior<SoundMgr> {
 public:
  engine::Ref<engine::AudioSource> soundSource;
  engine::Ref<engine::AudioSource> bgSource;
  std::map<std::string, float> playRecord;  // engine time each sound was last started
  float playCD = 0.1f;

  // Makes the "musicBg" (looping) and "soundGo" children with their sources.
  void Start() override;

  // Replaces the music; a clip that cannot be loaded leaves the current music playing.
  void PlayMusic(const std::string& _name);
  float GetMusicLength() const;
  void PlaySound(const std::string& _name);
  void SetMusicVol(float vol, bool close);
  void SetSoundVo(float vol, bool close);

  // What has played, for scripts and tests: the music started last (empty when none), how many
  // sounds have started and the last one's name.
  std::string musicName;
  int soundsStarted = 0;
  std::string lastSound;
  std::vector<std::string> recentSounds;  // the last kRecentSounds started, oldest first
  static constexpr size_t kRecentSounds = 64;
  // The music is playing and audible.
  bool MusicPlaying() const;

  // The cool-down test; records `now` for the name when the sound may start (before the clip is
  // loaded, so a missing clip is throttled too).
  bool PassCoolDown(const std::string& name, float now);

 private:
  // Names whose clip could not be loaded: logged the first time, then silent.
  std::set<std::string> missing_;
  std::shared_ptr<engine::AudioClip> Clip(const std::string& name);
};
