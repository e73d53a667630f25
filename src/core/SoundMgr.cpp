/*
 * Plays music on a looping source and effects as one-shots on a second one, both made as children
 * in Start. Requests go by name through Clip, which asks LocalAssetMgr and remembers failures.
 * Until the sources exist, volume changes are dropped and nothing plays.
 */
#include "core/SoundMgr.h"

#include "core/LocalAssetMgr.h"
#include "engine/engine.h"
#include "engine/registry.h"

HEXODUS_COMPONENT(SoundMgr);

namespace {
engine::Ref<engine::AudioSource> MakeSource(engine::Transform& parent, const char* name, bool loop) {
  auto go = engine::GameObject::Create(name);
  go->transform().SetParent(&parent, false);
  auto src = go->AddComponent<engine::AudioSource>();
  src->SetLoop(loop);
  return src;
}
}  // namespace

void SoundMgr::Start() {
  if (bgSource) return;  // already made by a caller that needed the sources before the first frame
  bgSource = MakeSource(transform(), "musicBg", true);
  soundSource = MakeSource(transform(), "soundGo", false);
}

std::shared_ptr<engine::AudioClip> SoundMgr::Clip(const std::string& name) {
  if (missing_.count(name)) return nullptr;
  auto clip = LocalAssetMgr::Instance().Load_Music(name);
  // Nothing here removes a name again, so this component does not request a failed clip twice.
  if (!clip) missing_.insert(name);
  return clip;
}

void SoundMgr::PlayMusic(const std::string& _name) {
  auto clip = Clip(_name);
  if (!clip || !bgSource) return;
  bgSource->SetClip(clip);
  bgSource->Play();
  musicName = _name;
}

bool SoundMgr::MusicPlaying() const {
  return bgSource && bgSource->isPlaying() && bgSource->volume() > 0 && !musicName.empty();
}

float SoundMgr::GetMusicLength() const {
  if (!bgSource || !bgSource->clip()) return 0;
  return bgSource->clip()->length;
}

bool SoundMgr::PassCoolDown(const std::string& name, float now) {
  // With playCD at 0.1, a sound started at 2.00 is refused at 2.05 and allowed at 2.10. A refusal
  // leaves the old time in place, so steady requests cannot postpone the next start.
  auto it = playRecord.find(name);
  // The slack lets frame times that add up to exactly the cool-down count as reaching it.
  if (it != playRecord.end() && now - it->second < playCD - 1e-5f) return false;
  playRecord[name] = now;
  return true;
}

void SoundMgr::PlaySound(const std::string& _name) {
  if (!PassCoolDown(_name, engine::time().time)) return;
  auto clip = Clip(_name);
  if (!clip || !soundSource) return;
  soundSource->PlayOneShot(clip);
  ++soundsStarted;
  lastSound = _name;
  if (recentSounds.size() >= kRecentSounds) recentSounds.erase(recentSounds.begin());
  recentSounds.push_back(_name);
}

void SoundMgr::SetMusicVol(float vol, bool close) {
  // Closing sets the volume to 0 without stopping the source, so MusicPlaying reports false while
  // the clip runs on.
  if (bgSource) bgSource->SetVolume(close ? 0.0f : vol);
}

void SoundMgr::SetSoundVo(float vol, bool close) {
  if (soundSource) soundSource->SetVolume(close ? 0.0f : vol);
}
