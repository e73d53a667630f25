#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "engine/bridge.h"
#include "support/RecordingBridge.h"
#include "engine/engine.h"

using namespace engine;

TEST(NativeBridge, RecordingFakeRecordsCallsAndAnswersFromItsScript) {
  Engine e;
  auto fake = std::make_shared<RecordingBridge>();
  e.Get<BridgeService>().Set(fake);
  EXPECT_EQ(&NativeBridge::Current(), fake.get());

  fake->ScriptValue(NativeClass::InstallSource, "GetPackageInstallerName", "com.android.vending");
  fake->SetMissing("com.example.Nothing");
  EXPECT_EQ(NativeBridge::Current().CallStatic(NativeClass::InstallSource, "GetPackageInstallerName"),
            "com.android.vending");
  BridgeAnswer rate = NativeBridge::Current().Call(NativeClass::RateUtils, "ShowRate");
  EXPECT_TRUE(rate.ok);
  EXPECT_FALSE(rate.value);
  BridgeAnswer missing = NativeBridge::Current().Call("com.example.Nothing", "Go", {"a", "b"});
  EXPECT_FALSE(missing.ok);
  EXPECT_FALSE(missing.error.empty());

  ASSERT_EQ(fake->calls().size(), 3u);
  EXPECT_EQ(fake->calls()[2].args, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(fake->Count(NativeClass::RateUtils, "ShowRate"), 1);
  EXPECT_EQ(fake->Count(NativeClass::RateUtils, "ShowJumpRate"), 0);

  std::vector<std::string> got;
  fake->SetCrashHandler([&](const std::string& cb) { got.push_back(cb); });
  fake->FireCrash();
  EXPECT_EQ(got, std::vector<std::string>{"CarshHandle"});

  // A null bridge is refused; the engine keeps a working one.
  ScopedLogCapture log;
  e.Get<BridgeService>().Set(nullptr);
  EXPECT_EQ(&NativeBridge::Current(), fake.get());
}

TEST(NativeBridge, DesktopAnswersInstallSourceAndRatingFromSettings) {
  Engine e;
  ScopedLogCapture log;
  DesktopBridge* desk = e.Get<BridgeService>().desktop();
  ASSERT_NE(desk, nullptr);

  // Side-loaded: the call is made but nothing comes back.
  BridgeAnswer a = desk->Call(NativeClass::InstallSource, "GetPackageInstallerName");
  EXPECT_TRUE(a.ok);
  EXPECT_FALSE(a.value);
  desk->SetInstallSource("com.android.vending");
  EXPECT_EQ(desk->CallStatic(NativeClass::InstallSource, "GetPackageInstallerName"), "com.android.vending");

  EXPECT_FALSE(desk->Call("com.unknown.Plugin", "Init").ok);
  EXPECT_FALSE(desk->Call(NativeClass::RateUtils, "Explode").ok);

  // Rating logs a line and opens nothing on a headless run.
  EXPECT_TRUE(desk->Call(NativeClass::RateUtils, "ShowRate").ok);
  EXPECT_TRUE(log.Contains(LogLevel::Info, "ShowRate"));
  // Store addresses that could smuggle arguments or other schemes are refused.
  for (const char* bad : {"javascript:alert(1)", "https://x.test/ --help", "http://x.test", "https://a\nb"}) {
    log.sink().Clear();
    desk->SetStoreOpening(true, bad);
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "store address refused")) << bad;
  }
}

// The signal path does only async-signal-safe work: a crash with a lock held that the game's
// handler would take (the log's, the allocator's) still ends the process at once.
TEST(NativeBridgeDeathTest, CrashHookWritesAFixedLineAndLetsTheSignalKill) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto crash = [](int sig) {
    static std::mutex held;
    DesktopBridge desk;
    desk.SetCrashHandler([](const std::string& cb) {
      if (cb == "CarshHandle") std::lock_guard<std::mutex> wait(held);  // would hang: the crash holds it
    });
    desk.Call(NativeClass::CrashHandler, "Init");
    held.lock();
    std::raise(sig);
  };
  EXPECT_EXIT(crash(SIGABRT), ::testing::KilledBySignal(SIGABRT), "crash hook: fatal signal 6\n");
  EXPECT_EXIT(crash(SIGSEGV), ::testing::KilledBySignal(SIGSEGV), "crash hook: fatal signal 11\n");
  EXPECT_EXIT(crash(SIGFPE), ::testing::KilledBySignal(SIGFPE), "crash hook: fatal signal 8\n");
}

TEST(NativeBridge, CrashHookInitConfirmsThroughTheHandler) {
  Engine e;
  std::vector<std::string> got;
  {
    DesktopBridge desk;
    desk.SetCrashHandler([&](const std::string& cb) { got.push_back(cb); });
    EXPECT_TRUE(desk.Call(NativeClass::CrashHandler, "Init").ok);
    EXPECT_TRUE(DesktopBridge::crashHookInstalled());
  }
  EXPECT_EQ(got, std::vector<std::string>{"CarshInitCallBack"});
  DesktopBridge::UninstallCrashHook();
  EXPECT_FALSE(DesktopBridge::crashHookInstalled());
}
