// The engine's audio sources played through SDL_mixer. Each source gets a channel for its clip
// and more for its one-shots; a channel that another source took since is left alone.
#pragma once

#include <SDL_mixer.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio.h"

namespace platform {

class MixerAudio : public engine::AudioBackend {
 public:
  // Opens the default output device; null when there is none (the game stays silent).
  static std::shared_ptr<MixerAudio> Open(std::string* why = nullptr);
  // A sound card or sound server seems to be there (checked without opening anything).
  static bool OutputLikely();
  ~MixerAudio() override;

  void Play(uint64_t source, const std::shared_ptr<engine::AudioClip>& clip, float volume, bool loop,
            float fromTime) override;
  void PlayOneShot(uint64_t source, const std::shared_ptr<engine::AudioClip>& clip, float volume) override;
  void Stop(uint64_t source, bool oneShotsToo) override;
  void Pause(uint64_t source, bool paused) override;
  void SetVolume(uint64_t source, float volume) override;

 private:
  MixerAudio() = default;
  Mix_Chunk* Chunk(const engine::AudioClip& clip);
  int Start(uint64_t source, Mix_Chunk* chunk, float volume, int loops);
  bool Owns(uint64_t source, int channel) const;

  std::map<std::string, Mix_Chunk*> chunks_;
  std::map<uint64_t, int> main_;                 // source -> channel of its clip
  std::map<uint64_t, std::vector<int>> shots_;   // source -> channels of its one-shots
  std::vector<uint64_t> owner_;                  // channel -> source that last started it
  std::map<uint64_t, float> volume_;
};

}  // namespace platform
