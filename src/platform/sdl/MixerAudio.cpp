#include "platform/sdl/MixerAudio.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/log.h"

namespace platform {

namespace {
constexpr int kChannels = 32;
int MixVolume(float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * MIX_MAX_VOLUME)); }
}  // namespace

// Whether an output could exist: a sound server's socket, or a sound card. Without either, SDL's
// ALSA probe prints a screenful of errors for nothing, so we do not ask it. A driver the user
// chose with SDL_AUDIODRIVER is always tried.
bool MixerAudio::OutputLikely() {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (const char* d = std::getenv("SDL_AUDIODRIVER"); d && *d) return true;
  if (const char* p = std::getenv("PULSE_SERVER"); p && *p) return true;
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run && *run) {
    for (const char* sock : {"pulse/native", "pipewire-0"})
      if (fs::exists(fs::path(run) / sock, ec)) return true;
  }
  std::ifstream cards("/proc/asound/cards");
  std::string first;
  if (cards && std::getline(cards, first) && !first.empty() && first.find("no soundcards") == std::string::npos)
    return true;
  return false;
}

std::shared_ptr<MixerAudio> MixerAudio::Open(std::string* why) {
  if (!OutputLikely()) {
    if (why) *why = "no sound card or sound server";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    if (why) *why = SDL_GetError();
    return nullptr;
  }
  Mix_Init(MIX_INIT_OGG);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    if (why) *why = Mix_GetError();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return nullptr;
  }
  Mix_AllocateChannels(kChannels);
  std::shared_ptr<MixerAudio> a(new MixerAudio());
  a->owner_.assign(kChannels, 0);
  return a;
}

MixerAudio::~MixerAudio() {
  Mix_HaltChannel(-1);
  for (auto& [k, c] : chunks_)
    if (c) Mix_FreeChunk(c);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* MixerAudio::Chunk(const engine::AudioClip& clip) {
  if (clip.file.empty()) return nullptr;  // a clip with a length only
  std::string key = clip.file.string();
  if (auto it = chunks_.find(key); it != chunks_.end()) return it->second;
  // The file is opened and closed here: SDL_mixer leaks the stream it was handed when the file
  // is not sound it can read.
  Mix_Chunk* c = nullptr;
  if (SDL_RWops* rw = SDL_RWFromFile(key.c_str(), "rb")) {
    c = Mix_LoadWAV_RW(rw, 0);
    SDL_RWclose(rw);
  }
  if (!c) engine::Log::Warning(fmt::format("Front end: cannot play {}: {}", key, Mix_GetError()));
  chunks_[key] = c;
  return c;
}

bool MixerAudio::Owns(uint64_t source, int channel) const {
  return channel >= 0 && channel < int(owner_.size()) && owner_[channel] == source && Mix_Playing(channel);
}

int MixerAudio::Start(uint64_t source, Mix_Chunk* chunk, float volume, int loops) {
  int ch = Mix_PlayChannel(-1, chunk, loops);
  if (ch < 0) return -1;  // every channel busy: the sound is dropped
  if (ch >= int(owner_.size())) owner_.resize(ch + 1, 0);
  owner_[ch] = source;
  Mix_Volume(ch, MixVolume(volume));
  return ch;
}

void MixerAudio::Play(uint64_t source, const std::shared_ptr<engine::AudioClip>& clip, float volume, bool loop,
                      float /*fromTime*/) {
  // Clips restart from their beginning: chunks cannot seek, and the game only resumes from 0.
  if (auto it = main_.find(source); it != main_.end() && Owns(source, it->second)) Mix_HaltChannel(it->second);
  main_.erase(source);
  Mix_Chunk* c = clip ? Chunk(*clip) : nullptr;
  if (!c) return;
  volume_[source] = volume;
  int ch = Start(source, c, volume, loop ? -1 : 0);
  if (ch >= 0) main_[source] = ch;
}

void MixerAudio::PlayOneShot(uint64_t source, const std::shared_ptr<engine::AudioClip>& clip, float volume) {
  Mix_Chunk* c = clip ? Chunk(*clip) : nullptr;
  if (!c) return;
  auto& list = shots_[source];
  std::erase_if(list, [&](int ch) { return !Owns(source, ch); });
  int ch = Start(source, c, volume, 0);
  if (ch >= 0) list.push_back(ch);
}

void MixerAudio::Stop(uint64_t source, bool oneShotsToo) {
  if (auto it = main_.find(source); it != main_.end()) {
    if (Owns(source, it->second)) Mix_HaltChannel(it->second);
    main_.erase(it);
  }
  if (oneShotsToo) {
    for (int ch : shots_[source])
      if (Owns(source, ch)) Mix_HaltChannel(ch);
    shots_.erase(source);
  }
}

void MixerAudio::Pause(uint64_t source, bool paused) {
  if (auto it = main_.find(source); it != main_.end() && owner_[it->second] == source) {
    if (paused)
      Mix_Pause(it->second);
    else
      Mix_Resume(it->second);
  }
}

void MixerAudio::SetVolume(uint64_t source, float volume) {
  volume_[source] = volume;
  if (auto it = main_.find(source); it != main_.end() && Owns(source, it->second))
    Mix_Volume(it->second, MixVolume(volume));
  for (int ch : shots_[source])
    if (Owns(source, ch)) Mix_Volume(ch, MixVolume(volume));
}

}  // namespace platform
