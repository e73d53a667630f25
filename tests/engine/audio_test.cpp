/*
 * Checks that clips learn their length without decoding any sound, and that sources keep time and
 * report what they play. The fixture writes tiny sound files into a scratch folder and makes it
 * the resource root, so clips load by path without an extension. Playback goes to a silent backend
 * that records events, and sources advance only as the engine runs frames, so playing times can be
 * checked exactly. Ogg headers are built in memory and handed straight to the reader.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/resources.h"
#include "support/fault_watch.h"

using namespace engine;
using Kind = SilentBackend::Kind;

namespace {

// Appends the low byte first, as WAV and Ogg store numbers: 8000 in four bytes is 40 1F 00 00 in
// hex.
void Le(std::string& s, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s += char((v >> (8 * i)) & 0xff);
}

// A mono 16-bit PCM WAV header announcing `dataBytes` of sound (the sound itself left out).
std::string WavHeader(uint32_t rate, uint32_t dataBytes) {
  std::string s = "RIFF";
  // The RIFF size leaves out its own 8 bytes: 4 for WAVE, 24 for the format chunk and 8 for the
  // data chunk's header make 36.
  Le(s, 36 + dataBytes, 4);
  s += "WAVEfmt ";
  Le(s, 16, 4);
  Le(s, 1, 2);         // PCM
  Le(s, 1, 2);         // channels
  Le(s, rate, 4);
  Le(s, rate * 2, 4);  // bytes per second
  Le(s, 2, 2);         // block align
  Le(s, 16, 2);        // bits
  s += "data";
  Le(s, dataBytes, 4);
  return s;
}

struct AudioTest : ::testing::Test {
  Engine e;
  ScopedLogCapture logs;
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("hexodus_audio_test_" + std::to_string(::getpid()));

  void SetUp() override {
    std::filesystem::create_directories(root / "Sound");
    // 4000 bytes at 8000 samples of 2 bytes per second are 0.25 s. No samples follow, so the
    // length can only come from the header.
    std::ofstream(root / "Sound/click.wav", std::ios::binary) << WavHeader(8000, 4000);  // 0.25 s
    std::ofstream(root / "Sound/bgm.clip.json") << R"({"length": 1.0})";
    // Has the outer WAV marks but no usable chunks, so it gets past a check of the first bytes
    // alone.
    std::ofstream(root / "Sound/bad.wav") << "RIFF????WAVEjunk";
    e.Get<Resources>().SetRoot(root);
  }
  void TearDown() override { std::filesystem::remove_all(root); }
};

}  // namespace

TEST_F(AudioTest, ClipsTakeTheirLengthFromHeaderOrSidecar) {
  testsupport::ExpectError("Audio: \"Sound/bad\" is not a readable WAV file");
  auto& audio = e.Get<Audio>();
  auto click = audio.LoadClip("Sound/click");
  ASSERT_TRUE(click);
  EXPECT_FLOAT_EQ(click->length, 0.25f);
  EXPECT_EQ(click->frequency, 8000);
  EXPECT_EQ(click->name, "click");
  auto bgm = audio.LoadClip("Sound/bgm");
  ASSERT_TRUE(bgm);
  EXPECT_FLOAT_EQ(bgm->length, 1.0f);
  // A clip known only from its sidecar has a length but no sound file.
  EXPECT_TRUE(bgm->file.empty());
  EXPECT_FALSE(audio.LoadClip("Sound/bad"));
  EXPECT_FALSE(audio.LoadClip("Sound/none"));

  // Ogg: the rate from the identification header, the length from the last page's position.
  auto ogg = [](const std::string& ident, uint64_t granule) {
    // The 24 zeros fill the page header up to byte 28, where the codec's identification begins.
    std::string head = "OggS" + std::string(24, '\0') + ident + std::string(16, '\0');
    // The two zeros stand for version and flags, which puts the position at byte 6 of the page.
    std::string tail = "OggS" + std::string(2, '\0');
    Le(tail, granule, 8);
    tail += std::string(8, '\0');
    return std::make_pair(head, tail);
  };
  std::string vorbis = "\x01vorbis";
  // Version, then one byte for the channels, then the sample rate.
  Le(vorbis, 0, 4);
  Le(vorbis, 2, 1);
  Le(vorbis, 44100, 4);
  std::string opus = "OpusHead\x01\x02";
  Le(opus, 312, 2);  // pre-skip
  Le(opus, 16000, 4);
  // Vorbis counts positions at its own rate: 88200 / 44100 = 2 s. Opus counts at 48000 per second
  // whatever rate its header names, after the pre-skip is taken off: (48312 - 312) / 48000 = 1 s.
  // Using the header's 16000 would give 3 s.
  struct Case {
    std::pair<std::string, std::string> file;
    float length;
  } cases[] = {{ogg(vorbis, 88200), 2.0f}, {ogg(opus, 48000 + 312), 1.0f}};
  for (auto& c : cases) {
    AudioClip clip;
    ASSERT_TRUE(AudioClip::ReadOggHeader(c.file.first, c.file.second, clip));
    EXPECT_FLOAT_EQ(clip.length, c.length);
    EXPECT_EQ(clip.channels, 2);
  }
  AudioClip none;
  // The page mark alone is not enough; without a known codec the reader refuses.
  EXPECT_FALSE(AudioClip::ReadOggHeader("OggS but nothing else here, no codec", "", none));
}

TEST_F(AudioTest, SourcesRecordPlaysAndKeepTime) {
  auto& audio = e.Get<Audio>();
  auto* rec = audio.recorder();
  ASSERT_TRUE(rec);
  auto click = audio.LoadClip("Sound/click");
  auto bgm = audio.LoadClip("Sound/bgm");
  auto go = GameObject::Create("SoundMgr");
  // Both sources hang under one parent, so switching that off later reaches them together.
  auto sound = GameObject::Create("soundGo", &go->transform())->AddComponent<AudioSource>();
  auto music = GameObject::Create("musicBg", &go->transform())->AddComponent<AudioSource>();
  music->SetLoop(true);

  sound->PlayOneShot(click);
  // The two plays overlap instead of queueing, so the source falls silent after one clip length,
  // not two.
  sound->PlayOneShot(click, 0.5f);
  EXPECT_EQ(rec->Count(Kind::PlayOneShot, "click"), 2);
  EXPECT_FLOAT_EQ(rec->events().back().volume, 0.5f);
  EXPECT_TRUE(sound->isPlaying());
  e.RunFrames(14);
  EXPECT_TRUE(sound->isPlaying());
  e.Tick(1 / 60.f);
  EXPECT_FALSE(sound->isPlaying());  // 15 frames = the clip's 0.25 s

  music->SetClip(bgm);
  music->Play();
  e.RunFrames(90);  // 1.5 s of a 1 s loop
  EXPECT_TRUE(music->isPlaying());
  // The time wraps at the clip's end: 1.5 s into a 1 s loop is 0.5 s.
  EXPECT_NEAR(music->time(), 0.5f, 1e-3f);
  EXPECT_EQ(rec->Count(Kind::Play, "bgm"), 1);

  rec->Clear();
  music->SetMute(true);
  music->SetVolume(0.8f);
  // Muting and setting the volume give one event each, so index 1 is the volume change.
  ASSERT_EQ(rec->events().size(), 2u);
  EXPECT_EQ(rec->events()[1].volume, 0.0f);  // muted: the new volume is kept but not heard
  EXPECT_FLOAT_EQ(music->volume(), 0.8f);

  // A source that goes inactive stops; an inactive one plays nothing.
  go->SetActive(false);
  EXPECT_FALSE(music->isPlaying());
  // Just the music was stopped. The one-shots had already run out, so their source adds no stop
  // event.
  EXPECT_EQ(rec->Count(Kind::Stop), 1);
  sound->PlayOneShot(click);
  EXPECT_EQ(rec->Count(Kind::PlayOneShot), 0);
}
