// Audio: clips (resources), sources (components) and a replaceable backend.
//
// Sources keep their own play state and clock (time advances in real seconds, times pitch, at
// the end of every frame), so headless runs and tests see the same isPlaying/time the window
// build does. What reaches the speakers is the backend's business: the default SilentBackend
// plays nothing and records every request, the front end installs one that mixes for real.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"

namespace engine {

class Engine;
class Resources;
class AudioSource;

// Loaded from "<path>.wav" (format read from its header), "<path>.ogg" (Vorbis or Opus
// headers) or only "<path>.clip.json" ({"length": seconds}, a clip without sound data). A
// sidecar next to an audio file overrides the length it gives.
struct AudioClip {
  std::string name;            // file name without extension
  std::string path;            // resource path it was loaded by
  std::filesystem::path file;  // the sound file for the front end; empty when there is none
  float length = 0;            // seconds
  int frequency = 0;           // samples per second
  int channels = 0;
  int64_t samples = 0;         // per channel

  // Format fields from the bytes of a file; false when the bytes are not of that format.
  static bool ReadWavHeader(std::string_view bytes, AudioClip& out);
  // `head` is the start of the file, `tail` its last bytes (where the final page is).
  static bool ReadOggHeader(std::string_view head, std::string_view tail, AudioClip& out);
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  // `source` starts `clip` from `fromTime` seconds; it replaces what that source was playing
  // (its one-shots go on).
  virtual void Play(uint64_t source, const std::shared_ptr<AudioClip>& clip, float volume, bool loop,
                    float fromTime) = 0;
  // One more sound on `source`, mixed over whatever it plays.
  virtual void PlayOneShot(uint64_t source, const std::shared_ptr<AudioClip>& clip, float volume) = 0;
  // Stops the source's clip; with `oneShotsToo` its one-shots as well.
  virtual void Stop(uint64_t source, bool oneShotsToo) = 0;
  virtual void Pause(uint64_t source, bool paused) = 0;
  // Effective volume of the source (its volume, mute and the master volume applied).
  virtual void SetVolume(uint64_t source, float volume) = 0;
};

// Plays nothing; keeps every request in order.
class SilentBackend : public AudioBackend {
 public:
  enum class Kind { Play, PlayOneShot, Stop, Pause, UnPause, Volume };
  struct Event {
    Kind kind;
    uint64_t source;
    std::string clip;  // clip name (Play, PlayOneShot)
    float volume = 0;
    bool loop = false;
  };
  void Play(uint64_t source, const std::shared_ptr<AudioClip>& clip, float volume, bool loop, float fromTime) override;
  void PlayOneShot(uint64_t source, const std::shared_ptr<AudioClip>& clip, float volume) override;
  void Stop(uint64_t source, bool oneShotsToo) override;
  void Pause(uint64_t source, bool paused) override;
  void SetVolume(uint64_t source, float volume) override;

  const std::vector<Event>& events() const { return events_; }
  // How many requests of `kind` named `clip` ("" for any clip).
  int Count(Kind kind, std::string_view clip = "") const;
  void Clear() { events_.clear(); }

 private:
  std::vector<Event> events_;
};

// The per-engine audio service: backend, master volume, and the clock of playing sources.
class Audio {
 public:
  explicit Audio(Engine& e);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  AudioBackend& backend() { return *backend_; }
  // Installs a backend (null restores a fresh SilentBackend). Sources already playing are not
  // restarted on it.
  void SetBackend(std::shared_ptr<AudioBackend> b);
  // The recorder while the default backend is installed, else null.
  SilentBackend* recorder() { return silent_.get(); }

  // The listener's volume, applied over every source.
  float masterVolume() const { return masterVolume_; }
  void SetMasterVolume(float v);

  std::shared_ptr<AudioClip> LoadClip(const std::string& path);

  // Used by AudioSource.
  void Track(AudioSource& s);
  float EffectiveVolume(const AudioSource& s) const;

 private:
  void Advance();
  Engine& engine_;
  std::shared_ptr<AudioBackend> backend_;
  std::shared_ptr<SilentBackend> silent_;
  float masterVolume_ = 1;
  std::vector<Ref<AudioSource>> playing_;
  int hook_ = 0;
};

// Registers the clip loader with `r` (every Resources gets it by default).
void RegisterAudioLoaders(Resources& r);

class AudioSource : public ComponentT<AudioSource> {
 public:
  AudioSource() = default;
  // A copy does not inherit the play state.
  AudioSource(const AudioSource& o);
  const char* TypeName() const override { return "AudioSource"; }

  const std::shared_ptr<AudioClip>& clip() const { return clip_; }
  void SetClip(std::shared_ptr<AudioClip> c) { clip_ = std::move(c); }
  bool loop() const { return loop_; }
  void SetLoop(bool on) { loop_ = on; }
  float volume() const { return volume_; }
  void SetVolume(float v);  // clamped to [0, 1]
  bool mute() const { return mute_; }
  void SetMute(bool on);
  float pitch() const { return pitch_; }
  void SetPitch(float p) { pitch_ = p; }
  bool playOnAwake = true;

  // Starts the clip from the beginning (from `time()` after a Pause). Nothing without a clip or
  // while the source is not active and enabled.
  void Play();
  void PlayOneShot(std::shared_ptr<AudioClip> c, float volumeScale = 1.0f);
  void Stop();
  void Pause();
  void UnPause();
  // The clip is playing, or a one-shot still sounds.
  bool isPlaying() const { return (playing_ && !paused_) || !oneShots_.empty(); }
  // Position in the clip, seconds.
  float time() const { return time_; }
  void SetTime(float t);

  uint64_t id() const { return InstanceId(); }
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Audio;
  // Moves the clock on by `dt` real seconds; false once nothing plays any more.
  bool Advance(float dt);
  void PushVolume();

  std::shared_ptr<AudioClip> clip_;
  bool loop_ = false;
  float volume_ = 1;
  bool mute_ = false;
  float pitch_ = 1;
  bool playing_ = false;
  bool paused_ = false;
  float time_ = 0;
  std::vector<float> oneShots_;  // seconds left of each one-shot
};

// The scene's ear. Only the master volume matters without positional sound; kept so scenes
// can carry it.
class AudioListener : public ComponentT<AudioListener> {
 public:
  const char* TypeName() const override { return "AudioListener"; }
};

}  // namespace engine
