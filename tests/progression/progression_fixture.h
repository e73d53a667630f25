// A fresh game state per test (engine, in-memory store, empty tables and singletons, quiet log),
// table loading from text, and a recorder of bus messages.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/Send.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "refdata/D2TableMgr.h"

// Records every message of the given kinds, in delivery order, as "Kind[a,b]".
class Bus {
 public:
  explicit Bus(std::vector<SendType> kinds) {
    for (auto k : kinds) listeners_.push_back(std::make_unique<Listener>(k, &messages));
  }
  std::vector<std::string> messages;
  void Clear() { messages.clear(); }

 private:
  struct Listener {
    Listener(SendType k, std::vector<std::string>* out) : kind(k), sink(out) {
      Send::RegisterMsg(kind, BroadcastCallBack::Of(this, &Listener::On));
    }
    ~Listener() { Send::UnregisterMsg(kind, BroadcastCallBack::Of(this, &Listener::On)); }
    void On(const SendArgs& a) {
      std::string s = ToString(kind) + "[";
      for (size_t i = 0; i < a.size(); ++i) {
        if (i) s += ",";
        const auto& v = a[i].storage();
        if (auto p = std::get_if<int>(&v)) s += std::to_string(*p);
        else if (auto q = std::get_if<std::string>(&v)) s += *q;
        else s += "?";
      }
      sink->push_back(s + "]");
    }
    SendType kind;
    std::vector<std::string>* sink;
  };
  std::vector<std::unique_ptr<Listener>> listeners_;
};

class ProgressionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::ResetRegistry::ResetAll();
    store = std::make_shared<engine::MemoryPreferenceStore>();
    engine::Prefs::Install(store);
  }
  void TearDown() override { engine::ResetRegistry::ResetAll(); }

  // A restart: managers and tables forgotten, the store kept.
  void Restart() { engine::ResetRegistry::ResetAll(); }

  template <class TKey, class T>
  static void LoadTable(RefStore<TKey, T>& table, const std::string& header, const std::string& rows) {
    D2TableMgr::LoadByTable<TKey, T>(table, D2TableMgr::LoadTableByText("test", "people\n" + header + "\n" + rows));
  }

  std::vector<std::string> Errors() const {
    std::vector<std::string> out;
    for (const auto& l : logs.lines())
      if (l.level == engine::LogLevel::Error) out.push_back(l.text);
    return out;
  }

  engine::Engine e;
  engine::ScopedLogCapture logs;
  std::shared_ptr<engine::MemoryPreferenceStore> store;
};
