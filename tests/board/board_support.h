// Shared fixtures of the board tests.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "boardscene/KelTools.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace board_test {

inline MapDataEntry Entry(int level, std::vector<VectorStringPair> data) { return {level, std::move(data)}; }

// A level-data file served to KelTools instead of the resources; counts the reads.
class LevelFileTest : public testing::Test {
 protected:
  void SetUp() override {
    engine::ResetRegistry::ResetAll();
    KelTools::Instance().textSource = [this](const std::string& name) -> std::optional<std::string> {
      requested.push_back(name);
      return text;
    };
  }
  void TearDown() override { engine::ResetRegistry::ResetAll(); }

  void Serve(const CombinedDataWrapper& w) { text = board::WriteCombinedData(w); }

  engine::ScopedLogCapture log;
  std::optional<std::string> text;  // nullopt: the resource is missing
  std::vector<std::string> requested;
};

}  // namespace board_test
