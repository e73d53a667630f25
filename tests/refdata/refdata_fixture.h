// A fresh engine, empty stores and singletons, and a quiet log for every test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/log.h"

class RefdataTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetRegistry::ResetAll(); }
  void TearDown() override { engine::ResetRegistry::ResetAll(); }

  std::vector<std::string> Lines(engine::LogLevel level) const {
    std::vector<std::string> out;
    for (const auto& l : logs.lines())
      if (l.level == level) out.push_back(l.text);
    return out;
  }
  std::vector<std::string> Errors() const { return Lines(engine::LogLevel::Error); }

  engine::Engine e;
  engine::ScopedLogCapture logs;
};
