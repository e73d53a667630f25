// The front end drawing offscreen: what it draws is where the game is, taps on what it draws
// reach what is drawn there, and the UI stays in the window whatever its shape.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "engine/camera.h"
#include "engine/physics.h"
#include "engine/ui_events.h"
#include "engine/prefs.h"
#include "characters/CharBase.h"
#include "engine/media.h"
#include "engine/screen.h"
#include "engine/ui.h"
#include "board/BoardTypes.h"
#include "board/Simulator.h"
#include "driver/PlayDriver.h"
#include "engine/input.h"
#include "gameflow/GameMgr.h"
#include "gameflow/MapViewMgr.h"
#include "gameflow/ResultWindows.h"
#include "platform/sdl/Draw.h"
#include "platform/sdl/Figure.h"
#include "platform/sdl/FrontEnd.h"
#include "platform/sdl/MixerAudio.h"
#include "platform/sdl/UiRenderer.h"
#include "support/harness.h"
#include "support/run_game.h"

namespace fs = std::filesystem;

namespace {

struct Image {
  SDL_Surface* s = nullptr;
  explicit Image(const fs::path& p) {
    if (SDL_Surface* raw = IMG_Load(p.c_str())) {
      s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ARGB8888, 0);
      SDL_FreeSurface(raw);
    }
  }
  ~Image() { SDL_FreeSurface(s); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  SDL_Color At(int x, int y) const {
    Uint32 px = static_cast<const Uint32*>(s->pixels)[y * (s->pitch / 4) + x];
    return {Uint8(px >> 16), Uint8(px >> 8), Uint8(px), Uint8(px >> 24)};
  }
};

bool Same(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("hexodus_frontend_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // The game on level 1 (or `level`) after its start-up, drawn offscreen at 540x960.
  void Boot(int level = 1) {
    harness::Options options;
    options.store = std::make_shared<engine::MemoryPreferenceStore>();
    if (level != 1) {
      options.store->SetInt("LEVEL_ID_MAP", level);
      options.store->SetInt("LEVEL_ID_TOTAL", level);
    }
    game = std::make_unique<harness::TestGame>(options);
    game->RunFrames(60);
    ASSERT_TRUE(MapViewMgr::Instance().curLevelView);
    platform::FrontEndOptions o;
    o.headless = true;
    std::string why;
    fe = platform::FrontEnd::Open(o, why);
    ASSERT_TRUE(fe) << why;
    fe->Attach(game->engine());
  }
  void TearDownGame() {
    fe.reset();
    game.reset();
  }
  platform::ViewMap View() const {
    int w = 0, h = 0;
    fe->OutputSize(w, h);
    auto& s = game->engine().Get<engine::Screen>();
    return platform::ViewMap::Fit(w, h, float(s.width()), float(s.height()));
  }
  // Keeps the characters moving: a lost or won level, or one that will not come to rest, is
  // shown afresh; at rest, a character that can walk is tapped (a different one each time).
  void KeepMoving(PlayDriver& driver, int& busy, int& taps) {
    busy = PlayDriver::BoardIdle() ? 0 : busy + 1;
    if (busy > 40 || GameMgr::Instance().isResultGames) {
      GameMgr::Instance().LoadLevel();
      ASSERT_TRUE(driver.WaitForPlay());
      busy = 0;
    }
    if (!PlayDriver::BoardIdle()) return;
    auto board = PlayDriver::CurrentBoard();
    if (!board) return;
    const auto& cells = board->state.cells;
    for (size_t k = 0; k < cells.size(); ++k) {
      size_t i = (k + size_t(taps) * 3) % cells.size();
      if (!cells[i] || board::SimChar::Unpack(cells[i]).type == CharType::Blue) continue;
      if (auto p = PlayDriver::CharScreenPoint(board->map.Coord(int(i)))) {
        engine::Input::Current().PointerDown(*p);
        engine::Input::Current().PointerUp(*p);
        ++taps;
        return;
      }
    }
  }

  fs::path Shot(const std::string& name) {
    fs::path p = dir / name;
    std::string why;
    EXPECT_TRUE(fe->SaveScreenshot(p.string(), &why)) << why;
    return p;
  }
  int Run(const std::string& args, const std::string& env = "") {
    return testsupport::RunGame(args, env, err);
  }

  fs::path dir;
  std::string err;
  engine::ScopedLogCapture quiet;  // the game and the front end talk; the test does not listen
  std::unique_ptr<harness::TestGame> game;
  std::unique_ptr<platform::FrontEnd> fe;
};

TEST_F(FrontEndTest, LevelOneIsDrawnWithTheTileWhereTheCameraPutsIt) {
  Boot();
  fs::path png = Shot("level1.png");
  Image img(png);
  ASSERT_TRUE(img.s);
  ASSERT_EQ(img.s->w, 540);
  ASSERT_EQ(img.s->h, 960);

  // Not blank: the sky, the tiles, the characters and the texts make many colours.
  std::set<Uint32> colours;
  for (int y = 0; y < img.s->h; y += 4)
    for (int x = 0; x < img.s->w; x += 4) {
      SDL_Color c = img.At(x, y);
      colours.insert(Uint32(c.r) << 16 | Uint32(c.g) << 8 | c.b);
    }
  EXPECT_GT(colours.size(), 50u);

  // Tile (0, 0), projected through the game's camera, shows the tile's own (lit) colour.
  auto* tile = MapViewMgr::Instance().curLevelView->TryGetTileByV2({0, 0});
  ASSERT_TRUE(tile);
  auto renderer = tile->ItemGO->GetComponentInChildren<engine::MeshRenderer>();
  ASSERT_TRUE(renderer);
  engine::Color want = renderer->sharedMaterial()->color();
  auto cam = engine::Camera::main();
  ASSERT_TRUE(cam);
  engine::Vector3 sp = cam->WorldToScreenPoint(tile->Trans->position());
  SDL_FPoint px = View().Out(sp.x, sp.y);
  SDL_Color got = img.At(int(px.x), int(px.y));
  EXPECT_NEAR(got.r, want.r * 255, 16) << int(px.x) << "," << int(px.y);
  EXPECT_NEAR(got.g, want.g * 255, 16);
  EXPECT_NEAR(got.b, want.b * 255, 16);
}

TEST_F(FrontEndTest, TappingTheDrawnRestartButtonThroughAScriptRestartsTheLevel) {
  // Where the restart button is drawn: the pixels that change when it is hidden.
  Boot();
  engine::Ref<engine::GameObject> button;
  game->engine().ForEachObject([&](engine::GameObject& g) {
    if (!button && g.name() == "btnRestart") button = g.ref();
  });
  ASSERT_TRUE(button);
  Image with(Shot("with.png"));
  button->SetActive(false);
  Image without(Shot("without.png"));
  ASSERT_TRUE(with.s && without.s);
  long sx = 0, sy = 0, n = 0;
  for (int y = 0; y < with.s->h; ++y)
    for (int x = 0; x < with.s->w; ++x)
      if (!Same(with.At(x, y), without.At(x, y))) sx += x, sy += y, ++n;
  ASSERT_GT(n, 100);
  engine::Vector2 centre = View().ToLogical(float(sx) / n + 0.5f, float(sy) / n + 0.5f);
  TearDownGame();

  // One move spent, then a tap at that point: the level starts again with its full budget.
  fs::path script = dir / "restart.txt", state = dir / "state.json", shot = dir / "after.png";
  std::ofstream(script) << "wait 1\ntap-char -1 2\nwait-idle\nscreenshot " << (dir / "moved.png").string()
                        << "\ntap-screen " << centre.x << " " << centre.y << "\nwait 0.5\n";
  ASSERT_EQ(Run("--headless --seed 1 --today 2024-06-01 --data-dir '" + (dir / "data").string() + "' --input '" +
                script.string() + "' --state-out '" + state.string() + "' --screenshot '" + shot.string() + "'"),
            0)
      << err;
  std::ifstream f(state);
  auto j = nlohmann::json::parse(f, nullptr, false);
  ASSERT_TRUE(j.is_object());
  EXPECT_EQ(j["level_total"], 1);
  EXPECT_EQ(j["move_count"], 0);
  EXPECT_EQ(j["left_moves"], 4);  // map 1's budget
  EXPECT_EQ(j["characters"].size(), 2u);
  // The script's screenshot and the last frame were written.
  Image moved(dir / "moved.png"), after(shot);
  EXPECT_TRUE(moved.s && after.s);
}

TEST_F(FrontEndTest, ResizingKeepsTheUiInsideTheWindow) {
  Boot();
  for (auto [w, h] : {std::pair{540, 960}, {960, 540}, {300, 1000}, {1000, 1000}}) {
    fe->Resize(w, h);
    int ow = 0, oh = 0;
    fe->OutputSize(ow, oh);
    ASSERT_EQ(ow, w);
    ASSERT_EQ(oh, h);
    platform::ViewMap view = View();
    SDL_FRect vp = view.Viewport();
    // The logical screen fills the window along one side and is centred along the other.
    EXPECT_TRUE(std::fabs(vp.w - float(w)) < 1 || std::fabs(vp.h - float(h)) < 1);
    EXPECT_NEAR(vp.x * 2 + vp.w, float(w), 1);
    EXPECT_NEAR(vp.y * 2 + vp.h, float(h), 1);
    // A pointer on the output lands back where the game drew that point.
    engine::Vector2 probe{900, 300};
    engine::Vector2 back = view.ToLogical(view.Out(probe).x, view.Out(probe).y);
    EXPECT_NEAR(back.x, probe.x, 0.01f);
    EXPECT_NEAR(back.y, probe.y, 0.01f);
    int drawn = 0;
    for (engine::Canvas* c : engine::Canvas::CanvasesInDrawOrder())
      for (engine::Graphic* g : c->graphics()) {
        SDL_FPoint corners[4];
        platform::UiRenderer::OutputCorners(*g->rectTransform(), view, corners);
        for (auto& p : corners) {
          EXPECT_GE(p.x, vp.x - 1) << g->gameObject()->name() << " at " << w << "x" << h;
          EXPECT_LE(p.x, vp.x + vp.w + 1) << g->gameObject()->name() << " at " << w << "x" << h;
          EXPECT_GE(p.y, vp.y - 1) << g->gameObject()->name() << " at " << w << "x" << h;
          EXPECT_LE(p.y, vp.y + vp.h + 1) << g->gameObject()->name() << " at " << w << "x" << h;
        }
        ++drawn;
      }
    EXPECT_GT(drawn, 2);
    // Outside the logical screen only the bars are drawn.
    Image img(Shot("resized.png"));
    ASSERT_TRUE(img.s);
    if (vp.x >= 2) {
      EXPECT_TRUE(Same(img.At(0, h / 2), img.At(w - 1, h / 2)));
    }
    if (vp.y >= 2) {
      EXPECT_TRUE(Same(img.At(w / 2, 0), img.At(w / 2, h - 1)));
    }
  }
}

// A window grows open over a few frames; its panels are made once, at the size it settles at,
// not once for every frame of the opening (each a spare screen-size picture in a big window).
TEST_F(FrontEndTest, AWindowOpeningMakesItsPicturesOnceNotAtEverySize) {
  Boot();
  fe->Resize(1080, 1920);
  for (int i = 0; i < 5; ++i) {
    game->RunFrames(1);
    fe->RenderFrame();
  }
  size_t before = fe->stats().uiPicturesMade;
  ResultWindows::OpenVictory();
  for (int i = 0; i < 120; ++i) {
    game->RunFrames(1);
    fe->RenderFrame();
  }
  size_t opening = fe->stats().uiPicturesMade - before;
  // A picture per frame of the opening came to about fifty; once each is a handful.
  EXPECT_LE(opening, 15u);
  // At rest it is drawn from what was made.
  game->RunFrames(1);
  fe->RenderFrame();
  EXPECT_EQ(fe->stats().uiPicturesMade - before, opening);
}

TEST_F(FrontEndTest, TheStillLayerGivesTheSamePixelsAsDrawingEverythingWhileCharactersMove) {
  // Each frame drawn twice, through the still layer and whole, while characters walk, bump and
  // fall on the biggest map: at the design shape and at one whose view is offset by fractions.
  Boot(40);
  for (auto [w, h] : {std::pair{540, 960}, {700, 1000}}) {
    fe->Resize(w, h);
    std::vector<uint32_t> layered, whole;
    int ow = 0, oh = 0, differing = 0, taps = 0, worst = 0;
    const int before = fe->stats().stillLayerFrames;
    PlayDriver driver(game->host());
    int busy = 0;
    for (int frame = 0; frame < 150; ++frame) {
      ASSERT_NO_FATAL_FAILURE(KeepMoving(driver, busy, taps));
      game->RunFrames(1);
      fe->SetStillLayer(true);
      ASSERT_TRUE(fe->CapturePixels(layered, ow, oh));
      fe->SetStillLayer(false);
      ASSERT_TRUE(fe->CapturePixels(whole, ow, oh));
      ASSERT_EQ(layered.size(), whole.size());
      int n = 0;
      for (size_t i = 0; i < whole.size(); ++i)
        if (layered[i] != whole[i]) {
          if (n++ == 0 && !differing)
            ADD_FAILURE() << "first difference at " << i % size_t(ow) << "," << i / size_t(ow) << " in frame " << frame
                          << " at " << w << "x" << h;
        }
      if (n) ++differing;
      worst = std::max(worst, n);
    }
    EXPECT_EQ(differing, 0) << "frames; at most " << worst << " pixels in one, at " << w << "x" << h;
    EXPECT_GE(taps, 2);
    // The layer was really used, and holds no more than the window (the sky, the board and the
    // UI that stays still).
    EXPECT_GT(fe->stats().stillLayerFrames - before, 100) << w << "x" << h;
    EXPECT_GT(fe->stats().stillLayerBytes, 0u);
    EXPECT_LE(fe->stats().stillLayerBytes, size_t(w) * size_t(h) * 4);
  }
}

TEST_F(FrontEndTest, FramesDrawnOneAfterAnotherThroughTheStillLayerMatchTheSameGameDrawnWhole) {
  // The same game played twice from its start, drawn whole and then only through the still
  // layer: there the offscreen image keeps each frame, and the next copies the picture back only
  // where something else was drawn, so every frame must still come out the same.
  auto play = [&](bool layer, std::vector<uint64_t>& hashes, int& patched) {
    Boot(40);
    fe->SetStillLayer(layer);
    PlayDriver driver(game->host());
    int busy = 0, taps = 0, w = 0, h = 0;
    std::vector<uint32_t> px;
    for (int frame = 0; frame < 150; ++frame) {
      ASSERT_NO_FATAL_FAILURE(KeepMoving(driver, busy, taps));
      game->RunFrames(1);
      ASSERT_TRUE(fe->CapturePixels(px, w, h));
      uint64_t hash = 0xCBF29CE484222325ull;
      for (uint32_t p : px) hash = (hash ^ p) * 0x100000001B3ull;
      hashes.push_back(hash);
    }
    EXPECT_GE(taps, 2);
    patched = fe->stats().stillLayerPatched;
    TearDownGame();
  };
  std::vector<uint64_t> whole, layered;
  int patchedWhole = 0, patched = 0;
  ASSERT_NO_FATAL_FAILURE(play(false, whole, patchedWhole));
  ASSERT_NO_FATAL_FAILURE(play(true, layered, patched));
  ASSERT_EQ(whole.size(), layered.size());
  for (size_t i = 0; i < whole.size(); ++i)
    if (whole[i] != layered[i]) {
      ADD_FAILURE() << "frame " << i << " differs";
      break;
    }
  EXPECT_EQ(patchedWhole, 0);
  EXPECT_GT(patched, 75);
}

TEST_F(FrontEndTest, AnyWindowShapeIsFilledWithTheBoardBetweenTheBarsAndEverythingTappable) {
  Boot(40);  // a big board with both item buttons
  for (auto [w, h] : {std::pair{1080, 2400}, {1920, 1080}, {1536, 2048}}) {
    std::string shape = std::to_string(w) + "x" + std::to_string(h);
    fe->Resize(w, h);
    game->RunFrames(2);
    Image img(Shot("shape.png"));
    ASSERT_TRUE(img.s);
    ASSERT_EQ(img.s->w, w);
    // No bars: the logical screen is the whole window and its corners show the sky.
    SDL_FRect vp = View().Viewport();
    EXPECT_NEAR(vp.x, 0, 0.5f) << shape;
    EXPECT_NEAR(vp.y, 0, 0.5f) << shape;
    EXPECT_NEAR(vp.w, float(w), 1) << shape;
    EXPECT_NEAR(vp.h, float(h), 1) << shape;
    for (auto [x, y] : {std::pair{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}}) {
      SDL_Color c = img.At(x, y);
      EXPECT_GT(0.299f * c.r + 0.587f * c.g + 0.114f * c.b, 120) << shape << " corner " << x << "," << y;
    }

    // The board's box on the logical screen: every tile's corners through the camera.
    auto cam = engine::Camera::main();
    ASSERT_TRUE(cam);
    auto* level = MapViewMgr::Instance().curLevelView.get();
    ASSERT_TRUE(level);
    float bx0 = 1e9f, by0 = 1e9f, bx1 = -1e9f, by1 = -1e9f;
    for (const auto& [v2, tile] : level->tileViews)
      for (int k = 0; k < 6; ++k) {
        float a = float(k) * engine::Mathf::PI / 3;
        engine::Vector3 p = tile->Trans->position() + engine::Vector3{0.5f * std::cos(a), 0, 0.5f * std::sin(a)};
        engine::Vector3 sp = cam->WorldToScreenPoint(p);
        bx0 = std::min(bx0, sp.x), bx1 = std::max(bx1, sp.x), by0 = std::min(by0, sp.y), by1 = std::max(by1, sp.y);
      }
    auto& screen = game->engine().Get<engine::Screen>();
    EXPECT_GE(bx0, 0) << shape;
    EXPECT_LE(bx1, float(screen.width())) << shape;

    // Every button: clear of the board, and a tap on its middle reaches it.
    int buttons = 0;
    game->engine().ForEachObject(
        [&](engine::GameObject& g) {
          auto button = g.GetComponent<engine::Button>();
          if (!button || !g.activeInHierarchy()) return;
          auto* rt = dynamic_cast<engine::RectTransform*>(&g.transform());
          ASSERT_TRUE(rt);
          engine::Vector2 c[4];
          rt->GetScreenCorners(c);
          float x0 = std::min({c[0].x, c[1].x, c[2].x, c[3].x}), x1 = std::max({c[0].x, c[1].x, c[2].x, c[3].x});
          float y0 = std::min({c[0].y, c[1].y, c[2].y, c[3].y}), y1 = std::max({c[0].y, c[1].y, c[2].y, c[3].y});
          EXPECT_TRUE(x1 <= bx0 || x0 >= bx1 || y1 <= by0 || y0 >= by1) << g.name() << " over the board at " << shape;
          EXPECT_TRUE(x0 >= 0 && y0 >= 0 && x1 <= float(screen.width()) && y1 <= float(screen.height()))
              << g.name() << " off the screen at " << shape;
          auto hits = engine::EventSystem::current()->RaycastAll({(x0 + x1) / 2, (y0 + y1) / 2});
          ASSERT_FALSE(hits.empty()) << g.name() << " at " << shape;
          bool reached = false;
          for (auto* t = &hits.front().gameObject->transform(); t; t = t->parent()) reached |= t == &g.transform();
          EXPECT_TRUE(reached) << g.name() << " is covered by " << hits.front().gameObject->name() << " at " << shape;
          ++buttons;
        },
        false);
    EXPECT_GE(buttons, 3) << shape;  // restart and the two items

    // Every character: a tap where its body and its head are drawn (leaning back towards the
    // camera's line of sight, as the renderer draws figures) lands on its collider.
    engine::Vector3 forward = cam->transform().rotation() * engine::Vector3::forward();
    for (const auto& ch : level->charViews) {
      engine::Vector3 feet = ch->Trans->position();
      platform::Affine drawn = platform::LeanToViewer(platform::Affine::Translate(feet), feet, forward);
      for (float height : {0.45f, 0.85f}) {
        engine::Vector3 sp = cam->WorldToScreenPoint(drawn.Apply({0, height, 0}));
        auto hit = engine::Physics::Raycast(cam->ScreenPointToRay(engine::Vector2{sp.x, sp.y}), cam->farClipPlane);
        ASSERT_TRUE(hit) << ch->Trans->gameObject()->name() << " at " << shape;
        bool mine = false;
        for (auto* t = hit->transform; t; t = t->parent()) mine |= t == ch->Trans.get();
        EXPECT_TRUE(mine) << ch->Trans->gameObject()->name() << " at height " << height << " at " << shape;
      }
    }
  }
}

TEST_F(FrontEndTest, AWindowWithoutADisplaySaysSoInOneLine) {
  int rc = Run("--frames 1 --mute --data-dir '" + (dir / "data").string() + "'",
               "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
  if (rc == 0) GTEST_SKIP() << "this machine has a console display";
  EXPECT_EQ(rc, 2);
  EXPECT_NE(err.find("--headless"), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
}

// Sound reaches the mixer: a source's clip plays on a channel until it is stopped, one-shots
// play beside it, and a file that is not sound is refused without stopping the rest. The
// dummy driver stands in for a sound card.
TEST(MixerAudioTest, SourcesPlayTheirClipsThroughTheMixer) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::string why;
  auto mixer = platform::MixerAudio::Open(&why);
  ::unsetenv("SDL_AUDIODRIVER");
  ASSERT_TRUE(mixer) << why;

  fs::path dir = fs::temp_directory_path() / ("hexodus_mixer_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Half a second of a 440 Hz tone, 16-bit mono.
  auto writeWav = [](const fs::path& p, int rate, int samples) {
    std::ofstream f(p, std::ios::binary);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f << "RIFF";
    u32(36 + uint32_t(samples) * 2);
    f << "WAVEfmt ";
    u32(16), u16(1), u16(1), u32(uint32_t(rate)), u32(uint32_t(rate) * 2), u16(2), u16(16);
    f << "data";
    u32(uint32_t(samples) * 2);
    for (int i = 0; i < samples; ++i) u16(uint16_t(int16_t(8000 * std::sin(2 * 3.14159265 * 440 * i / rate))));
  };
  writeWav(dir / "tone.wav", 22050, 11025);
  std::ofstream(dir / "noise.wav") << "not a sound";

  auto clip = [&](const char* name) {
    auto c = std::make_shared<engine::AudioClip>();
    c->name = name;
    c->file = dir / (std::string(name) + ".wav");
    return c;
  };
  auto playing = [] { return Mix_Playing(-1); };
  ASSERT_EQ(playing(), 0);
  mixer->Play(1, clip("tone"), 1.0f, true, 0);
  EXPECT_EQ(playing(), 1);
  mixer->PlayOneShot(2, clip("tone"), 0.5f);
  mixer->PlayOneShot(2, clip("noise"), 0.5f);
  EXPECT_EQ(playing(), 2);
  mixer->Stop(2, true);
  EXPECT_EQ(playing(), 1) << "stopping one source stopped another";
  mixer->Stop(1, true);
  EXPECT_EQ(playing(), 0);
  mixer.reset();
  fs::remove_all(dir);
}

}  // namespace
