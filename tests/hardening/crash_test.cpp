// A player's progress survives the game being killed at any moment: runs of `--autoplay` are
// killed with SIGKILL at random moments (seeded; every third kill aimed at a store write as it
// begins), and after each kill the store, opened as the next start opens it, must hold exactly
// what the killed run and the runs before it had written (their --write-log), give or take the
// one write the kill interrupted. The next start must open it without a complaint.
//
// HEXODUS_CRASH_KILLS sets the number of kills (default 100; 25 in sanitizer builds, whose runs
// are several times slower), HEXODUS_CRASH_SEED the seed.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <random>

#include <fmt/format.h>

#include "engine/fixtures/temp_dir.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "support/run_game.h"
#include "hardening/store_check.h"

namespace fs = std::filesystem;
using namespace testsupport;
using namespace hardening;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr int kDefaultKills = 25;
#else
constexpr int kDefaultKills = 100;
#endif

int EnvInt(const char* name, int def) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : def;
}

// 2024-01-01 plus `days`, as --today wants it: the sign-in and play-time keys change with the date.
std::string Date(int days) {
  using namespace std::chrono;
  year_month_day d{sys_days{year{2024} / January / 1} + std::chrono::days{days}};
  return fmt::format("{:04}-{:02}-{:02}", int(d.year()), unsigned(d.month()), unsigned(d.day()));
}

// Whether the log of writes shows its n-th write begun and not yet done.
bool WriteBegun(const fs::path& log, size_t n) {
  std::string text = testing_support::ReadAll(log);
  size_t begun = 0, at = 0, last = 0;
  for (size_t p = text.find("?\t"); p != std::string::npos; p = text.find("?\t", p + 1))
    if (p == 0 || text[p - 1] == '\n') ++begun, last = p;
  at = text.find('\n', last);
  return begun >= n && at != std::string::npos && at + 1 == text.size();
}

// Reads the game's output until its log of writes shows the n-th write begun, or the game ends.
// It watches the log's size without pause, so the kill that follows often lands inside the write.
void WaitForWrite(GameProcess& game, const fs::path& log, size_t n) {
  std::error_code ec;
  uintmax_t seen = 0;
  for (bool running = true; running; running = game.Poll()) {
    uintmax_t size = fs::file_size(log, ec);
    if (ec || size == seen) continue;
    seen = size;
    if (WriteBegun(log, n)) return;
  }
}

// Every start-up line that says the store was not opened cleanly.
std::string StoreComplaints(const std::string& err) {
  std::string out;
  for (auto& line : ProblemLines(err))
    if (line.find("Preference store") != std::string::npos && line.rfind("[E]", 0) == 0) out += line + "\n";
  return out;
}

}  // namespace

TEST(CrashSafety, EveryWriteOfAKilledRunIsInTheStore) {
  const int kills = EnvInt("HEXODUS_CRASH_KILLS", kDefaultKills);
  std::mt19937 rng(uint32_t(EnvInt("HEXODUS_CRASH_SEED", 20240101)));
  testing_support::TempDir tmp;
  const fs::path data = tmp / "data", db = data / "prefs.db";

  auto launch = [&](int run, const std::string& levels) {
    Launch l;
    l.args = {"--headless", "--data-dir", data.string(), "--write-log", (tmp / fmt::format("writes-{}.log", run)).string(),
              "--autoplay", levels, "--seed", std::to_string(run), "--today", Date(run / 5)};
    return l;
  };

  // A whole run, unkilled, tells how long one takes: the kills are spread over that time.
  auto t0 = std::chrono::steady_clock::now();
  Outcome first = RunGame(launch(0, "2"));
  double runSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_TRUE(first.exited) << first.Describe() << "\n" << first.err;
  StoreState expected;
  size_t firstRunWrites = 0;
  {
    WriteLog log = ReadWriteLog(tmp / "writes-0.log");
    ASSERT_EQ(log.problem, "");
    for (auto& w : log.committed) Apply(expected, w);
    StoreRead got = ReadStoreCopy(db, tmp / "scratch");
    ASSERT_TRUE(got.ok) << got.problem;
    ASSERT_TRUE(SameState(expected, got.values)) << Differences(expected, got.values);
    ASSERT_FALSE(expected.empty());
    firstRunWrites = log.committed.size();
  }

  std::uniform_real_distribution<double> moment(0.0, runSeconds);
  int lost = 0, endedFirst = 0, inFlight = 0;
  size_t writes = 0;
  std::string report;
  for (int run = 1; run <= kills; ++run) {
    // The next start meets the store exactly as the kill left it.
    GameProcess game(launch(run, "2"));
    ASSERT_TRUE(game.started());
    const fs::path logPath = tmp / fmt::format("writes-{}.log", run);
    double at = moment(rng);
    if (run % 3 == 0) {
      // Every third kill aims at a write: it comes the moment the log shows the n-th write begun.
      size_t n = std::uniform_int_distribution<size_t>(1, firstRunWrites)(rng);
      auto t = std::chrono::steady_clock::now();
      WaitForWrite(game, logPath, n);
      at = std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    } else {
      game.RunFor(at);
    }
    game.Kill();
    Outcome o = game.Finish();
    ASSERT_FALSE(o.Crashed() || o.timedOut) << "run " << run << ": " << o.Describe() << "\n" << o.err;
    if (o.exited) ++endedFirst;
    std::string complaints = StoreComplaints(o.err);

    WriteLog log = ReadWriteLog(logPath);
    ASSERT_EQ(log.problem, "") << "run " << run;
    for (auto& w : log.committed) Apply(expected, w);
    writes += log.committed.size();
    StoreRead got = ReadStoreCopy(db, tmp / "scratch");
    // The write the kill interrupted may or may not have reached the file; nothing else may differ.
    bool match = got.ok && SameState(expected, got.values);
    for (size_t from = 0; got.ok && !match && from < log.inFlight.size(); ++from) {
      StoreState ahead = expected;
      for (size_t i = from; i < log.inFlight.size(); ++i) Apply(ahead, log.inFlight[i]);
      match = SameState(ahead, got.values);
    }
    if (!log.inFlight.empty()) ++inFlight;
    if (!match || !complaints.empty()) {
      ++lost;
      report += fmt::format("kill {} at {:.3f} s: {}{}{}", run, at, got.ok ? "" : got.problem + "\n", complaints,
                            got.ok ? Differences(expected, got.values) : "");
    }
    if (got.ok) expected = got.values;
  }

  // After the last kill, a normal start opens the store without a word and plays on.
  Outcome last = RunGame(launch(kills + 1, "1"));
  EXPECT_TRUE(last.exited) << last.Describe() << "\n" << last.err;
  EXPECT_EQ(StoreComplaints(last.err), "");
  WriteLog log = ReadWriteLog(tmp / fmt::format("writes-{}.log", kills + 1));
  for (auto& w : log.committed) Apply(expected, w);
  StoreRead got = ReadStoreCopy(db, tmp / "scratch");
  ASSERT_TRUE(got.ok) << got.problem;
  EXPECT_TRUE(SameState(expected, got.values)) << Differences(expected, got.values);

  EXPECT_EQ(lost, 0) << report;
  std::printf("crash safety: %d kills over runs of %.2f s, %zu writes logged by the killed runs (%d runs ended "
              "before their kill, %d kills inside a write); %d lost anything\n",
              kills, runSeconds, writes, endedFirst, inFlight, lost);
}

// The log of writes says exactly what the store holds, whatever the keys and values contain.
TEST(CrashSafety, TheWriteLogReadsBackAsTheStore) {
  testing_support::TempDir tmp;
  const fs::path db = tmp / "prefs.db", log = tmp / "writes.log";
  {
    engine::ScopedLogCapture quiet;
    engine::SqlitePreferenceStore s(db.string());
    ASSERT_TRUE(s.SetWriteLog(log.string()));
    s.SetInt("gone", 1);
    s.DeleteAll();
    s.SetString("tab\there", "line\none\\two\r");
    s.SetString("", "");
    s.SetFloat("third", 1.0f / 3.0f);
    s.SetFloat("nan", std::nanf(""));
    s.SetFloat("-inf", -INFINITY);
    s.SetInt("min", INT32_MIN);
    s.SetInt("kind", 5);
    s.SetString("kind", "now text");
    s.SetInt("deleted", 2);
    s.DeleteKey("deleted");
  }
  WriteLog w = ReadWriteLog(log);
  ASSERT_EQ(w.problem, "");
  EXPECT_TRUE(w.inFlight.empty());
  StoreState want;
  for (auto& e : w.committed) Apply(want, e);
  StoreRead got = ReadStoreCopy(db, tmp / "scratch");
  ASSERT_TRUE(got.ok) << got.problem;
  EXPECT_EQ(got.values.size(), 7u);
  EXPECT_TRUE(SameState(want, got.values)) << Differences(want, got.values);
}
