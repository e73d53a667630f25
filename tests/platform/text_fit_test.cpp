// Every window in every language: each label's text fits its box, and every character of it is
// drawn by one of the game's fonts (no empty boxes for a glyph a font lacks).
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/ui.h"
#include "platform/sdl/Text.h"
#include "refdata/LangProxy.h"
#include "refdata/LanguageMgr.h"
#include "refdata/RefLanguage.h"
#include "support/harness.h"
#include "support/run_game.h"
#include "ui/BaseWindow.h"
#include "ui/WindowMgr.h"

namespace fs = std::filesystem;

namespace {

std::string HanRegionOf(int language) {
  switch (language) {
    case 22: return "JP";
    case 23: return "KR";
    case 41: return "TC";
    default: return "SC";
  }
}

TEST(TextFit, EveryLabelOfEveryWindowFitsInEveryLanguage) {
  ASSERT_EQ(TTF_Init(), 0);
  engine::ScopedLogCapture quiet;
  harness::TestGame game;
  game.RunFrames(60);
  // Closed before SDL_ttf is.
  auto renderer = std::make_unique<platform::TextRenderer>(platform::FindFontDir(""));
  platform::TextRenderer& text = *renderer;
  ASSERT_TRUE(text.ready());

  std::vector<std::string> windows;
  for (auto& f : fs::directory_iterator(fs::path(HEXODUS_SOURCE_DIR) / "assets/Resources/ui")) {
    std::string name = f.path().stem().string();
    if (name.rfind("Win_", 0) == 0) windows.push_back(name.substr(4));
  }
  ASSERT_GT(windows.size(), 10u);

  // Each label with the key it shows (its binding's, else its own English text) and the
  // arguments it is shown with; a format with no arguments yet gets a two-digit number, the
  // width of a typical level or move count.
  struct Label {
    std::string window;
    engine::Ref<engine::Text> text;
    std::string key;
    std::vector<std::string> args;
  };
  std::vector<Label> labels;
  for (const auto& name : windows) {
    auto win = WindowMgr::Instance().GetWindow(name);
    ASSERT_TRUE(win) << name;
    for (auto& t : win->gameObject()->GetComponentsInChildren<engine::Text>(true)) {
      Label l{name, t, t->text(), {}};
      if (auto proxy = t->gameObject()->GetComponent<LangProxy>(); proxy && !proxy->langKey.empty()) {
        l.key = proxy->langKey;
        if (proxy->langValue) l.args = *proxy->langValue;
      }
      if (l.args.empty() && l.key.find("{0}") != std::string::npos) l.args = {"12"};
      if (!l.key.empty()) labels.push_back(std::move(l));
    }
  }

  int checked = 0;
  for (const auto& [code, tag] : LanguageMgr::Codes()) {
    LanguageMgr::Instance().SetCurLang(code);
    text.SetHanRegion(HanRegionOf(code));
    for (auto& l : labels) {
      engine::Text& label = *l.text;
      label.SetText(RefLanguage::GetValueParam(l.key, l.args));
      const std::string& s = label.text();
      auto* rt = dynamic_cast<engine::RectTransform*>(&label.transform());
      if (!rt) continue;
      engine::Rect box = rt->rect();
      bool bold = label.fontStyle == engine::FontStyle::Bold || label.fontStyle == engine::FontStyle::BoldAndItalic;
      std::string where = tag + " " + l.window + " " + label.gameObject()->name() + " \"" + s + "\"";
      EXPECT_EQ(text.MissingGlyphs(s, bold), "") << where;
      platform::TextLayout lay = text.Layout(label, box.width, box.height, 1.0f);
      if (std::getenv("TEXTFIT_DEBUG"))
        std::printf("%s %.0f/%.0f %.0f/%.0f\n", where.c_str(), lay.width, box.width, lay.lines.back().bottom, box.height);
      EXPECT_LE(lay.width, box.width + 1.0f) << where << ": " << lay.width << " wide in " << box.width;
      ASSERT_FALSE(lay.lines.empty()) << where;
      // A line that does not fit the box is cut (or spills out of it).
      EXPECT_LE(lay.lines.back().bottom, box.height + 1.0f)
          << where << ": " << lay.lines.size() << " lines, " << lay.lines.back().bottom << " high in " << box.height;
      ++checked;
    }
  }
  EXPECT_GT(checked, 15 * 40);
  renderer.reset();
  TTF_Quit();
}

// Japanese line rules: whatever the width, no line starts with a closing mark (。、？」) and
// none ends with an opening bracket (「).
TEST(TextFit, JapaneseLinesKeepTheirPunctuation) {
  ASSERT_EQ(TTF_Init(), 0);
  engine::ScopedLogCapture quiet;
  harness::TestGame game;
  game.RunFrames(2);
  auto renderer = std::make_unique<platform::TextRenderer>(platform::FindFontDir(""));
  ASSERT_TRUE(renderer->ready());
  renderer->SetHanRegion("JP");
  auto win = WindowMgr::Instance().GetWindow("SettingWindow");
  ASSERT_TRUE(win);
  engine::Ref<engine::Text> label;
  for (auto& t : win->gameObject()->GetComponentsInChildren<engine::Text>(true))
    if (t->gameObject()->name() == "body") label = t;
  ASSERT_TRUE(label);
  label->resizeTextForBestFit = false;
  label->SetText("今の進行状況をこれで置き換えますか？「進行状況を読み込む」をタップしてください。次へ、どうぞ。");
  const std::vector<std::string> closers = {"。", "、", "？", "」"};
  int wrapped = 0;
  for (float w = 120; w <= 800; w += 17) {
    platform::TextLayout lay = renderer->Layout(*label, w, 2000, 1.0f);
    std::vector<std::string> lines(lay.lines.size());
    for (auto& piece : lay.pieces) lines[size_t(piece.line)] += piece.text;
    if (lines.size() > 1) ++wrapped;
    for (auto& line : lines) {
      SCOPED_TRACE(std::to_string(w) + ": \"" + line + "\"");
      ASSERT_FALSE(line.empty());
      for (auto& c : closers) EXPECT_NE(line.rfind(c, 0), 0u);
      EXPECT_FALSE(line.size() >= 3 && line.compare(line.size() - 3, 3, "「") == 0);
    }
  }
  EXPECT_GT(wrapped, 10);
  renderer.reset();
  TTF_Quit();
}

// A damaged font is reported once and its characters are left to the others: a broken copy of
// the main font hands over to the system's, a broken Thai font leaves Thai undrawn.
TEST(TextFit, DamagedFontsFallBack) {
  ASSERT_EQ(TTF_Init(), 0);
  {
    engine::ScopedLogCapture log;
    fs::path dir = fs::temp_directory_path() / ("hexodus_badfonts_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    for (const char* f : {"DejaVuSans.ttf", "Thai.ttf"}) std::ofstream(dir / f) << "not a font";
    fs::path found = platform::FindFontDir(dir.string());
    EXPECT_NE(found, dir);
    EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "cannot open the font " + (dir / "DejaVuSans.ttf").string()));

    // The game's own fonts with a broken Thai font beside them.
    fs::path good = platform::FindFontDir("");
    for (auto& f : fs::directory_iterator(good))
      if (f.path().filename() != "Thai.ttf") fs::copy_file(f.path(), dir / f.path().filename(), fs::copy_options::overwrite_existing);
    auto text = std::make_unique<platform::TextRenderer>(dir);
    ASSERT_TRUE(text->ready());
    EXPECT_EQ(text->MissingGlyphs("Level 1 日本語"), "");
    EXPECT_EQ(text->MissingGlyphs("ไทย"), "ไทย");
    text->MissingGlyphs("ไทย");
    EXPECT_EQ(log.Count("cannot open the font " + (dir / "Thai.ttf").string()), 1);
    text.reset();

    // The game in Thai with those fonts says so once and shows English.
    fs::path out = dir / "state.json", data = dir / "data";
    std::string err;
    std::string args = "--headless --frames 30 --language th --font-dir '" + dir.string() + "' --data-dir '" +
                       data.string() + "' --state-out '" + out.string() + "' --screenshot '" + (dir / "shot.png").string() + "'";
    ASSERT_EQ(testsupport::RunGame(args, "", err), 0) << err;
    EXPECT_NE(err.find("No font draws the texts of th; they show in English"), std::string::npos) << err;
    std::ifstream f(out);
    auto state = nlohmann::json::parse(f, nullptr, false);
    EXPECT_EQ(state["texts"]["level"], "Level 1") << state.dump();
    EXPECT_EQ(state["settings"]["language"], "th");  // the player's choice stays
    fs::remove_all(dir);
  }
  TTF_Quit();
}

}  // namespace
