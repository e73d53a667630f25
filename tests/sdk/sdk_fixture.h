// A fresh engine with the SDK layer's outside services replaced by fakes: the hand-driven ad
// network and consent platform, a recording bridge, a fixed clock, an in-memory store and a
// captured log. Settings come from the shipped resources unless a test writes its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "engine/bridge.h"
#include "support/RecordingBridge.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/prefs.h"
#include "engine/resources.h"
#include "sdk/CVSDKBundleBehaviour.h"
#include "support/FakeAdNetwork.h"
#include "support/FakeConsentPlatform.h"
#include "sdk/services/SdkServices.h"

namespace sdktest {

class SdkTest : public ::testing::Test {
 protected:
  SdkTest() {
    engine::ResetRegistry::ResetAll();
    engine_ = std::make_unique<engine::Engine>();
    engine_->MakeCurrent();
    clock = std::make_shared<engine::FixedWallClock>(engine::FixedWallClock::FromDate(2024, 6, 1));
    engine_->SetClock(clock);
    store = std::make_shared<engine::MemoryPreferenceStore>();
    engine::Prefs::Install(store);
    auto& s = sdk_services::Services();
    s.ads = ads;
    s.consent = consent;
    engine_->Get<engine::BridgeService>().Set(bridge);
    UseShippedSettings();
  }
  ~SdkTest() override {
    engine_.reset();
    engine::ResetRegistry::ResetAll();
    std::error_code ec;
    if (!tempRoot_.empty()) std::filesystem::remove_all(tempRoot_, ec);
  }

  void UseShippedSettings() {
    engine_->Get<engine::Resources>().SetRoot(std::string(HEXODUS_SOURCE_DIR) + "/assets/Resources");
  }
  // A resource root of this test's own holding SDKBundle/Settings.json with `body` (the members
  // of the record); an empty body writes no file at all.
  void UseSettings(const std::string& body, bool raw = false) {
    if (tempRoot_.empty()) {
      tempRoot_ = std::filesystem::temp_directory_path() /
                  ("hexodus_sdk_" + std::to_string(::getpid()) + "_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    std::filesystem::remove_all(tempRoot_);
    std::filesystem::create_directories(tempRoot_ / "SDKBundle");
    if (!body.empty()) {
      std::ofstream(tempRoot_ / "SDKBundle" / "Settings.json") << (raw ? body : "{\"settings\": {" + body + "}}");
    }
    engine_->Get<engine::Resources>().SetRoot(tempRoot_);
  }

  void Frames(int n) { engine_->RunFrames(n); }
  // A new launch in the same process: every scene object goes and class-wide state is reset;
  // the store, the clock and the fakes stay.
  void Relaunch() {
    for (engine::Scene* sc : engine_->loadedScenes())
      for (auto& root : std::vector(sc->roots())) engine::GameObject::Destroy(root.get());
    engine_->RunDestroys();
    engine::ResetRegistry::ResetAll();
  }
  engine::Engine& eng() { return *engine_; }
  // Product-analytics custom events sent so far.
  std::vector<std::string> Product() const { return sdk_services::Services().productAnalytics->log.Names(); }
  sdk_services::EventLog& AttributionLog() { return sdk_services::Services().attribution->log; }
  int ProductCount(const std::string& name) const { return sdk_services::Services().productAnalytics->log.Count(name); }
  void StoreInstall(bool on) { Corvalt::Bundles::Internal::CVSDKBundleBehaviour::SetCheckKey(on); }

  engine::ScopedLogCapture log;
  std::shared_ptr<engine::FixedWallClock> clock;
  std::shared_ptr<engine::MemoryPreferenceStore> store;
  std::shared_ptr<sdk_services::FakeAdNetwork> ads = std::make_shared<sdk_services::FakeAdNetwork>();
  std::shared_ptr<sdk_services::FakeConsentPlatform> consent = std::make_shared<sdk_services::FakeConsentPlatform>();
  std::shared_ptr<engine::RecordingBridge> bridge = std::make_shared<engine::RecordingBridge>();

 private:
  std::unique_ptr<engine::Engine> engine_;
  std::filesystem::path tempRoot_;
};

}  // namespace sdktest
