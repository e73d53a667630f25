// Reading the shipped data: each reference table (text to raw table to typed records), the
// level-data file (parse, then every level looked up the way the game does), and one level
// template (a prefab built into scene objects). Logging is off: only the readers are timed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "boardscene/KelTools.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "refdata/D2TableMgr.h"
#include "refdata/RefLanguage.h"
#include "refdata/RefShop.h"
#include "refdata/RefSign.h"
#include "refdata/RefTask.h"

namespace {

namespace fs = std::filesystem;
const fs::path kResources = fs::path(HEXODUS_SOURCE_ASSETS) / "Resources";

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Quiet {
  Quiet() { engine::Log::SetEnabled(false); }
  ~Quiet() { engine::Log::SetEnabled(true); }
};

template <class TKey, class TRef>
void Table(benchmark::State& state, const char* name) {
  Quiet quiet;
  const std::string text = ReadFile(kResources / "refdata" / (std::string(name) + ".txt"));
  size_t records = 0;
  for (auto _ : state) {
    RawTable raw = D2TableMgr::LoadTableByText(name, text);
    RefStore<TKey, TRef> store;
    D2TableMgr::LoadByTable<TKey, TRef>(store, raw);
    records = store.size();
    benchmark::DoNotOptimize(store);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["records"] = double(records);
}
void BM_TableShop(benchmark::State& s) { Table<int32_t, RefShop>(s, "shop"); }
void BM_TableSign(benchmark::State& s) { Table<int32_t, RefSign>(s, "sign"); }
void BM_TableTask(benchmark::State& s) { Table<int32_t, RefTask>(s, "task"); }
void BM_TableLanguage(benchmark::State& s) { Table<std::string, RefLanguage>(s, "language"); }
BENCHMARK(BM_TableShop)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TableSign)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TableTask)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_TableLanguage)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The level-data file parsed into its record: as the game reads it (the quick reader), and
// through the full reader that a file with problems goes to (arg 1).
void BM_LevelDataParse(benchmark::State& state) {
  Quiet quiet;
  const std::string text = ReadFile(kResources / "MapData" / "combinedData.json");
  const bool full = state.range(0) == 1;
  size_t levels = 0;
  for (auto _ : state) {
    CombinedDataWrapper w;
    std::vector<std::string> problems;
    bool ok = full ? board::ParseCombinedDataFully(text, "combinedData.json", w, problems)
                   : board::ParseCombinedData(text, "combinedData.json", w, problems);
    if (!ok || !problems.empty()) state.SkipWithError("the shipped level-data file has problems");
    levels = w.mapsData.size();
    benchmark::DoNotOptimize(w);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  state.counters["levels"] = double(levels);
}
BENCHMARK(BM_LevelDataParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// What start-up does with it: the file read through the game's text source, then the tiles and
// the characters of every level looked up.
void BM_LevelDataAllLevels(benchmark::State& state) {
  Quiet quiet;
  engine::Engine e;
  const std::string text = ReadFile(kResources / "MapData" / "combinedData.json");
  auto& tools = KelTools::Instance();
  tools.textSource = [&text](const std::string&) { return std::optional<std::string>(text); };
  int levels = 0;
  for (auto _ : state) {
    tools.ClearCache();
    levels = 0;
    for (int level = 1; tools.CheckLevelIndexExists(level); ++level) {
      auto tiles = tools.LoadData(level, false);
      auto chars = tools.LoadData(level, true);
      benchmark::DoNotOptimize(tiles);
      benchmark::DoNotOptimize(chars);
      ++levels;
    }
  }
  tools.textSource = nullptr;
  tools.ClearCache();
  state.counters["levels"] = double(levels);
}
BENCHMARK(BM_LevelDataAllLevels)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The largest level template, from its file to scene objects.
void BM_LevelTemplate(benchmark::State& state) {
  Quiet quiet;
  engine::Engine e;
  auto& res = e.Get<engine::Resources>();
  res.SetRoot(kResources);
  std::string largest;
  uintmax_t size = 0;
  for (auto& f : fs::directory_iterator(kResources / "Prefab" / "Level"))
    if (f.path().extension() == ".json" && f.file_size() > size) {
      size = f.file_size();
      largest = "Prefab/Level/" + f.path().stem().string();
    }
  for (auto _ : state) {
    res.ClearCache();
    auto prefab = res.LoadPrefab(largest);
    if (!prefab) state.SkipWithError("the template does not load");
    benchmark::DoNotOptimize(prefab);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
  state.SetLabel(largest);
}
BENCHMARK(BM_LevelTemplate)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
