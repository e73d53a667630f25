/*
 * Loads clip descriptions and keeps track of what each source is playing, while the sound itself
 * is left to a replaceable backend. A load reads only headers, for the length, rate and channels.
 * A source sends its commands to the backend under its id and joins Audio's list of playing
 * sources; the end-of-frame hook then moves the listed sources on and drops those that have
 * finished. Playing time is thus counted from frame steps and clip lengths, not asked of the
 * backend, so it also runs with the silent one, which just records events.
 */
#include "engine/audio.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/paths.h"
#include "engine/registry.h"
#include "engine/resources.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Builds the number byte by byte, so neither the host's byte order nor the alignment of p matters.
// The casts come before the shifts because a byte of 128 or more shifted by 24 would not fit a
// signed int.
uint32_t Le32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t Le16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
int64_t Le64(const unsigned char* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return int64_t(v);
}
// Unsigned bytes are needed for the arithmetic: a plain char of 0x80 or more could turn negative.
const unsigned char* U(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }

// Reads `max` bytes from the start (or, with fromEnd, the end) of a file.
std::string ReadPart(const fs::path& file, size_t max, bool fromEnd) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  in.seekg(0, std::ios::end);
  // A failed tellg gives -1, which counts as an empty file here.
  auto size = size_t(std::max<std::streamoff>(0, in.tellg()));
  size_t n = std::min(max, size);
  // With fromEnd, a file of 100000 bytes and a max of 65536 is read from offset 34464. A file
  // shorter than max is read whole either way.
  in.seekg(fromEnd ? std::streamoff(size - n) : 0, std::ios::beg);
  std::string buf(n, '\0');
  in.read(buf.data(), std::streamsize(n));
  // Cut to what was really read, so a short read leaves no zero bytes at the end.
  buf.resize(size_t(in.gcount()));
  return buf;
}

fs::path WithExt(const fs::path& base, const char* ext) {
  // Appends and does not replace: a base named "hit.v2" gives "hit.v2.wav", where
  // replace_extension would lose the ".v2".
  fs::path p = base;
  p += ext;
  return p;
}

std::shared_ptr<AudioClip> LoadClipFile(Resources& res, const fs::path& base, const std::string& path) {
  auto clip = std::make_shared<AudioClip>();
  clip->path = path;
  clip->name = base.filename().string();
  std::error_code ec;
  auto inside = [&](const fs::path& f) {
    if (Paths::IsInside(res.root(), f)) return true;
    Log::Error(fmt::format("Resources: refused file \"{}\": it leads out of the resource root", f.string()));
    return false;
  };
  // Set once a sound file or a JSON side file has described the clip; if neither does, the load
  // gives null.
  bool described = false;
  // A .wav wins over an .ogg of the same name. If the .wav is there but cannot be read, the load
  // fails and the .ogg is not tried.
  if (fs::path wav = WithExt(base, ".wav"); fs::is_regular_file(wav, ec)) {
    if (!inside(wav)) return nullptr;
    if (!AudioClip::ReadWavHeader(ReadPart(wav, 64 * 1024, false), *clip)) {
      Log::Error(fmt::format("Audio: \"{}\" is not a readable WAV file", path));
      return nullptr;
    }
    clip->file = wav;
    described = true;
  } else if (fs::path ogg = WithExt(base, ".ogg"); fs::is_regular_file(ogg, ec)) {
    if (!inside(ogg)) return nullptr;
    // The head holds the codec's identification and the tail the final position. An Ogg page is at
    // most 65307 bytes, so the last 64 KiB of a well-formed file reach back to the start of its
    // last page.
    if (!AudioClip::ReadOggHeader(ReadPart(ogg, 4096, false), ReadPart(ogg, 64 * 1024, true), *clip)) {
      Log::Error(fmt::format("Audio: \"{}\" is not a readable Ogg file", path));
      return nullptr;
    }
    clip->file = ogg;
    described = true;
  }
  std::string side;
  // Read after the sound file, so a length given here overrides the one from the header. With no
  // sound file it can describe a clip by itself, which then has a length but an empty `file`.
  if (res.ReadFile(WithExt(base, ".clip.json"), side)) {
    auto j = nlohmann::json::parse(side, nullptr, false);
    if (!j.is_object()) {
      Log::Error(fmt::format("Audio: \"{}.clip.json\" is not a JSON object", path));
    } else {
      if (j.contains("length") && j["length"].is_number()) clip->length = std::max(0.0f, j["length"].get<float>());
      described = true;
    }
  }
  return described ? clip : nullptr;
}

}  // namespace

// ---------------- AudioClip ----------------

bool AudioClip::ReadWavHeader(std::string_view bytes, AudioClip& out) {
  if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE") return false;
  const unsigned char* b = U(bytes);
  size_t pos = 12;
  uint16_t channels = 0, blockAlign = 0;
  uint32_t rate = 0;
  bool haveFmt = false;
  // Walks the chunks, each an id and a size of 4 bytes followed by its content, until the sound
  // data is met. The format chunk must come first, as the length cannot be worked out without it.
  while (pos + 8 <= bytes.size()) {
    std::string_view id = bytes.substr(pos, 4);
    uint32_t size = Le32(b + pos + 4);
    if (id == "fmt ") {
      // The fields read below lie in the first 16 bytes of the content, which must all be in the
      // buffer.
      if (pos + 8 + 16 > bytes.size() || size < 16) return false;
      channels = Le16(b + pos + 10);
      rate = Le32(b + pos + 12);
      blockAlign = Le16(b + pos + 20);
      haveFmt = true;
    } else if (id == "data") {
      // The sound data itself need not be in `bytes`: its size is all that matters.
      if (!haveFmt || channels == 0 || rate == 0 || blockAlign == 0) return false;
      out.channels = channels;
      out.frequency = int(rate);
      // A block is one sample for all channels: 176400 bytes in blocks of 4 are 44100 samples,
      // which at 44100 Hz last 1 second.
      out.samples = int64_t(size / blockAlign);
      out.length = float(double(out.samples) / rate);
      return true;
    }
    pos += 8 + size + (size & 1);  // chunks are padded to an even size
  }
  return false;
}

bool AudioClip::ReadOggHeader(std::string_view head, std::string_view tail, AudioClip& out) {
  if (head.size() < 28 || head.substr(0, 4) != "OggS") return false;
  int rate = 0, channels = 0, preSkip = 0, granuleRate = 0;
  // The marker takes 7 bytes, and the 9 after it reach to the end of the rate, hence the 16.
  if (auto v = head.find("\x01vorbis"); v != std::string_view::npos && v + 16 <= head.size()) {
    const unsigned char* p = U(head) + v + 7;
    channels = p[4];
    rate = int(Le32(p + 5));
    granuleRate = rate;
  } else if (auto o = head.find("OpusHead"); o != std::string_view::npos && o + 16 <= head.size()) {
    const unsigned char* p = U(head) + o;
    channels = p[9];
    preSkip = Le16(p + 10);
    rate = int(Le32(p + 12));
    granuleRate = 48000;  // Opus positions always count at 48 kHz
    if (rate == 0) rate = 48000;
  } else {
    return false;
  }
  if (channels == 0 || granuleRate <= 0) return false;
  // The last page's granule position is the length in samples.
  int64_t granule = -1;
  // Searches backwards from the end for a page header. The test of `at` stops the search at offset
  // 0, where at - 1 would wrap round.
  for (size_t at = tail.rfind("OggS"); at != std::string_view::npos; at = at ? tail.rfind("OggS", at - 1) : std::string_view::npos) {
    // The position fills bytes 6 to 13 of the header, so a header cut off before that is passed
    // over.
    if (at + 14 > tail.size()) continue;
    int64_t g = Le64(U(tail) + at + 6);
    // A position of -1 marks a page on which no packet ends, so an earlier page has to give the
    // length.
    if (g >= 0) {
      granule = g;
      break;
    }
  }
  if (granule < 0) return false;
  out.channels = channels;
  out.frequency = rate;
  // Opus counts its pre-skip in the position though it is not played: position 96312 with a
  // pre-skip of 312 leaves 96000, or 2 seconds. At a rate of 44100 that is stored as 88200
  // samples.
  int64_t samples = std::max<int64_t>(0, granule - preSkip);
  out.length = float(double(samples) / granuleRate);
  out.samples = int64_t(double(samples) * rate / granuleRate);
  return true;
}

// ---------------- SilentBackend ----------------

void SilentBackend::Play(uint64_t source, const std::shared_ptr<AudioClip>& clip, float volume, bool loop, float) {
  events_.push_back({Kind::Play, source, clip ? clip->name : "", volume, loop});
}
void SilentBackend::PlayOneShot(uint64_t source, const std::shared_ptr<AudioClip>& clip, float volume) {
  events_.push_back({Kind::PlayOneShot, source, clip ? clip->name : "", volume, false});
}
void SilentBackend::Stop(uint64_t source, bool) { events_.push_back({Kind::Stop, source, "", 0, false}); }
void SilentBackend::Pause(uint64_t source, bool paused) {
  events_.push_back({paused ? Kind::Pause : Kind::UnPause, source, "", 0, false});
}
void SilentBackend::SetVolume(uint64_t source, float volume) { events_.push_back({Kind::Volume, source, "", volume, false}); }

// An empty clip name counts the events of that kind for all clips.
int SilentBackend::Count(Kind kind, std::string_view clip) const {
  return int(std::count_if(events_.begin(), events_.end(),
                           [&](const Event& e) { return e.kind == kind && (clip.empty() || e.clip == clip); }));
}

// ---------------- Audio ----------------

void RegisterAudioLoaders(Resources& r) {
  r.RegisterLoader<AudioClip>([](Resources& res, const fs::path& base, const std::string& path) {
    return LoadClipFile(res, base, path);
  });
}

namespace {
// The initialiser adds the clip loader to the defaults during static initialisation; the value
// itself has no use.
const bool kClipLoader = (Resources::AddDefaultLoaders(RegisterAudioLoaders), true);
}  // namespace

Audio::Audio(Engine& e) : engine_(e) {
  // Installs the silent backend, so commands have somewhere to go before a real one is set.
  SetBackend(nullptr);
  hook_ = e.AddHook(Phase::EndOfFrame, [this] { Advance(); });
}

// The hook holds `this` and must not outlive the object.
Audio::~Audio() { engine_.RemoveHook(hook_); }

void Audio::SetBackend(std::shared_ptr<AudioBackend> b) {
  if (b) {
    backend_ = std::move(b);
    silent_.reset();
  } else {
    // silent_ is set only while the built-in backend is in use, and shares the object with
    // backend_.
    silent_ = std::make_shared<SilentBackend>();
    backend_ = silent_;
  }
}

void Audio::SetMasterVolume(float v) {
  masterVolume_ = Mathf::Clamp01(v);
  // Sources not in the list need no push, because Play works out the volume afresh. The null check
  // covers a source destroyed since the last frame's clean-up.
  for (auto& s : playing_)
    if (auto* src = s.get()) src->PushVolume();
}

std::shared_ptr<AudioClip> Audio::LoadClip(const std::string& path) { return engine_.Get<Resources>().Load<AudioClip>(path); }

void Audio::Track(AudioSource& s) {
  // A source is listed once however many sounds it starts, or it would be advanced several times a
  // frame.
  Ref<AudioSource> r(&s);
  if (std::find(playing_.begin(), playing_.end(), r) == playing_.end()) playing_.push_back(r);
}

// Mute wins over the rest; otherwise a volume of 0.5 under a master of 0.8 gives 0.4.
float Audio::EffectiveVolume(const AudioSource& s) const { return s.mute() ? 0.0f : s.volume() * masterVolume_; }

void Audio::Advance() {
  // Unscaled time keeps the count right when the game's time scale changes.
  const float dt = engine_.time().unscaledDeltaTime;
  // In place, without a copy of the list each frame: a source's step calls nothing that could
  // add to the list or take from it.
  std::erase_if(playing_, [dt](const Ref<AudioSource>& r) {
    AudioSource* s = r.get();
    return !(s && s->Advance(dt));
  });
}

// ---------------- AudioSource ----------------

AudioSource::AudioSource(const AudioSource& o)
    : ComponentT<AudioSource>(o),
      playOnAwake(o.playOnAwake),
      clip_(o.clip_),
      loop_(o.loop_),
      volume_(o.volume_),
      mute_(o.mute_),
      pitch_(o.pitch_) {}

void AudioSource::PushVolume() {
  auto& a = Engine::Current().Get<Audio>();
  a.backend().SetVolume(id(), a.EffectiveVolume(*this));
}

void AudioSource::SetVolume(float v) {
  // NaN keeps the old volume, which then counts as no change.
  float nv = std::isnan(v) ? volume_ : Mathf::Clamp01(v);
  if (nv == volume_) return;
  volume_ = nv;
  if (isPlaying()) PushVolume();
}

void AudioSource::SetMute(bool on) {
  if (on == mute_) return;
  mute_ = on;
  if (isPlaying()) PushVolume();
}

void AudioSource::Play() {
  if (!clip_ || !isActiveAndEnabled()) return;
  auto& a = Engine::Current().Get<Audio>();
  // Play on a paused source resumes from the kept position; in other cases it starts from the
  // beginning, even when already playing.
  if (!paused_) time_ = 0;
  playing_ = true;
  paused_ = false;
  a.backend().Play(id(), clip_, a.EffectiveVolume(*this), loop_, time_);
  a.Track(*this);
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> c, float volumeScale) {
  if (!c) {
    Log::Warning("PlayOneShot was called with a null clip");
    return;
  }
  if (!isActiveAndEnabled()) return;
  auto& a = Engine::Current().Get<Audio>();
  a.backend().PlayOneShot(id(), c, a.EffectiveVolume(*this) * std::max(0.0f, volumeScale));
  // Each entry is the time one shot has left. Advance counts it down, and the source stays listed
  // until the last has run out.
  oneShots_.push_back(c->length);
  a.Track(*this);
}

void AudioSource::Stop() {
  // Taken before the state is cleared, so that stopping an idle source sends the backend nothing.
  bool was = playing_ || paused_ || !oneShots_.empty();
  playing_ = paused_ = false;
  time_ = 0;
  oneShots_.clear();
  if (was) Engine::Current().Get<Audio>().backend().Stop(id(), true);
}

void AudioSource::Pause() {
  if (!playing_ || paused_) return;
  paused_ = true;
  Engine::Current().Get<Audio>().backend().Pause(id(), true);
}

void AudioSource::UnPause() {
  if (!paused_) return;
  paused_ = false;
  Engine::Current().Get<Audio>().backend().Pause(id(), false);
}

void AudioSource::SetTime(float t) {
  float len = clip_ ? clip_->length : 0;
  time_ = std::isnan(t) ? 0 : std::clamp(t, 0.0f, len);
}

bool AudioSource::Advance(float dt) {
  if (IsDestroyed()) return false;
  // A negative pitch gives a step of 0, so time stands still and does not run backwards.
  float step = dt * std::max(0.0f, pitch_);
  if (playing_ && !paused_) {
    float len = clip_ ? clip_->length : 0;
    time_ += step;
    if (time_ + 1e-4f >= len) {  // allow for the rounding of a sum of frame steps
      if (loop_ && len > 0) {
        // Carries the overshoot into the next round: length 2 and time 2.05 continue at 0.05. The
        // max covers a time that the tolerance let through just short of the end.
        time_ = std::fmod(std::max(0.0f, time_ - len), len);
      } else {
        playing_ = false;
        time_ = 0;
      }
    }
  }
  for (auto& left : oneShots_) left -= step;
  std::erase_if(oneShots_, [](float l) { return l <= 1e-4f; });
  // The result decides whether Audio keeps the source listed. A paused one stays, so that its
  // count goes on after UnPause.
  return playing_ || paused_ || !oneShots_.empty();
}

void AudioSource::OnEnable() {
  if (playOnAwake && clip_) Play();
}

void AudioSource::OnDisable() { Stop(); }

HEXODUS_COMPONENT(AudioSource, [](AudioSource& s, FieldReader& f) {
  if (f.Has("clip")) {
    std::string path = f.String("clip");
    if (!path.empty()) {
      s.SetClip(Engine::Current().Get<Audio>().LoadClip(path));
      if (!s.clip()) Log::Error(fmt::format("AudioSource: clip \"{}\" could not be loaded", path));
    }
  }
  // Each field falls back to the present value, so one missing from the data changes nothing.
  s.SetLoop(f.Bool("loop", s.loop()));
  s.SetVolume(f.Float("volume", s.volume()));
  s.SetMute(f.Bool("mute", s.mute()));
  s.SetPitch(f.Float("pitch", s.pitch()));
  s.playOnAwake = f.Bool("playOnAwake", s.playOnAwake);
});
HEXODUS_COMPONENT(AudioListener);

}  // namespace engine
