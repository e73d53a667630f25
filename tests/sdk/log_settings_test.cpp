/*
 * Covers logging, settings, event values and the cleaning of log text. The fixture tests act on
 * the SDK layer, then read the results back from the captured log, the in-memory store, the
 * recording bridge or the analytics event log. Settings tests write their own record with
 * UseSettings before the first getter, because the first record found is kept for later calls. The
 * last two groups need no engine and call the conversion and escaping functions directly.
 */
#include "sdk_fixture.h"

#include "core/LocalSave.h"
#include "sdk/CVLog.h"
#include "sdk/CrashCallBack.h"
#include "sdk/EventValue.h"
#include "sdk/SDKBundleSettings.h"
#include "support/fault_watch.h"

using namespace Corvalt::Bundles::Internal;
using engine::LogLevel;

namespace sdktest {
namespace {

class LogTest : public SdkTest {};

TEST_F(LogTest, LevelsFilterTheLayersLines) {
  testsupport::ExpectError("SDKBundle/T: error line");
  struct Case {
    std::optional<CVLogLevel> level;  // nullopt: before Initialize
    bool info, warning;
  };
  // The cases run from least to most output: without Initialize only errors pass, as with ERROR;
  // WARNING adds warnings and DEBUG adds info lines.
  for (const Case& c : {Case{std::nullopt, false, false}, Case{CVLogLevel::ERROR, false, false},
                        Case{CVLogLevel::WARNING, false, true}, Case{CVLogLevel::DEBUG, true, true}}) {
    // Clears class-wide state, so the level set by one case cannot carry over into the next.
    engine::ResetRegistry::ResetAll();
    if (c.level) CVLog::Initialize(*c.level);
    // Each case logs the same three texts, so lines left from the case before would satisfy the
    // checks below.
    log.sink().Clear();
    CVLog::Log("T", "info line");
    CVLog::LogW("T", "warning line");
    CVLog::LogE("T", "error line");
    // -1 marks the case without Initialize in a failure message.
    const int level = c.level ? int(*c.level) : -1;
    EXPECT_EQ(log.Contains(LogLevel::Info, " SDKBundle/T: info line"), c.info) << level;
    EXPECT_EQ(log.Contains(LogLevel::Warning, " SDKBundle/T: warning line"), c.warning) << level;
    EXPECT_TRUE(log.Contains(LogLevel::Error, " SDKBundle/T: error line")) << level;
  }
  EXPECT_EQ(CVLog::Format("CVSDKBundle", "Initializing Ads"), " SDKBundle/CVSDKBundle: Initializing Ads");
}

// The switch reaches further than the SDK's own lines: a plain engine::Log call is silenced too,
// and so is an SDK error.
TEST_F(LogTest, DisablingSilencesTheWholeEngineLog) {
  testsupport::ExpectError("SDKBundle/T: sdk line");
  CVLog::DisableLogs();
  EXPECT_FALSE(CVLog::IsLogsEnabled());
  engine::Log::Info("game line");
  CVLog::LogE("T", "sdk line");
  CVLog::EnableLogs();
  // Shows that logging works again, and that lines written while it was off are dropped, not held
  // back: "game line" is still absent afterwards.
  engine::Log::Info("after");
  EXPECT_FALSE(log.Contains("game line"));
  EXPECT_FALSE(log.Contains("sdk line"));
  EXPECT_TRUE(log.Contains("after"));
}

// Adding the component is enough to install the hook; no frame has to run. Of the three messages
// fired below, the init message only logs, while the other two also save the store once each, so
// saves goes 0, 1, 2.
TEST_F(LogTest, CrashHookFlushesTheStore) {
  auto go = engine::GameObject::Create("CrashCallBack");
  go->AddComponent<CrashCallBack>();
  EXPECT_TRUE(log.Contains("【CrashCallBack :Try InitCarshCallBack"));
  EXPECT_EQ(bridge->Count("com.cv.carshcatch.CrashHandler", "Init"), 1);
  // An assertion that stops the test, since the messages below need a handler to receive them.
  ASSERT_TRUE(bridge->hasCrashHandler());

  bridge->FireCrash("CarshInitCallBack");
  EXPECT_TRUE(log.Contains("【CrashCallBack :InitCarshCallBack"));
  EXPECT_EQ(store->saves, 0);
  bridge->FireCrash("CarshHandle");
  EXPECT_EQ(store->saves, 1);
  EXPECT_TRUE(log.Contains("【CrashCallBack :CarshHandle"));
  bridge->FireCrash("CarshCallBack");
  EXPECT_EQ(store->saves, 2);
  EXPECT_TRUE(log.Contains("【CrashCallBack :CarshCallBack"));
}

// ---- settings ----

class SettingsTest : public SdkTest {};

TEST_F(SettingsTest, AFreshRecordHasTheDefaults) {
  // Writes a record that exists but sets no option, so each value below is the built-in default
  // and not the answer for a missing file.
  UseSettings("\"type\": \"SDKBundleSettings\"");
  EXPECT_FALSE(SDKBundle::IsEnableAndroidBannerAd());
  EXPECT_FALSE(SDKBundle::IsEnableIOSBannerAd());
  EXPECT_TRUE(SDKBundle::IsEnableOpenIntervalTime());
  EXPECT_EQ(SDKBundle::GetFirstOpenInterIntervalTime(), 180.0f);
  EXPECT_EQ(SDKBundle::GetOpenInterIntervalTime(), 60.0f);
  EXPECT_EQ(SDKBundle::GetInterIntervalTime(), 10.0f);
  EXPECT_EQ(SDKBundle::GetRewardUnitID(), "");
  EXPECT_EQ(SDKBundle::GetInterUnitID(), "");
  EXPECT_EQ(SDKBundle::GetBannerUnitID(), "");
  EXPECT_EQ(SDKBundle::GetSingularAPIKey(), "");
  EXPECT_EQ(SDKBundle::GetSingularSecretkey(), "");
  EXPECT_FALSE(SDKBundle::SDKSettings()->EditorIdfa.has_value());
}

TEST_F(SettingsTest, ShippedRecordCarriesEveryMember) {
  std::ifstream in(std::string(HEXODUS_SOURCE_DIR) + "/assets/Resources/SDKBundle/Settings.json");
  auto j = nlohmann::json::parse(in)["settings"];
  // The type tag is not a setting, so the 25 counts only real members. Adding or removing one in
  // the shipped file means changing this number.
  j.erase("type");
  EXPECT_EQ(j.size(), 25u);
  // The fixture's constructor has already pointed the resources at the shipped folder, so this
  // loads the same file that was parsed above.
  ASSERT_TRUE(SDKBundleSettings::Load());
  // The default is an empty text, so a non-empty one proves that the value came from the file.
  EXPECT_NE(SDKBundle::GetInterUnitID(), "");
  // Every member was read as what it should be.
  for (auto& l : log.lines()) EXPECT_NE(l.level, LogLevel::Error) << l.text;
}

TEST_F(SettingsTest, LoadedOnceAndRetriedWhileMissing) {
  // An empty body writes no file. The failed lookup must not be remembered, or the 25 written next
  // would never be seen.
  UseSettings("");
  EXPECT_EQ(SDKBundle::SDKSettings(), nullptr);
  EXPECT_EQ(SDKBundle::GetInterIntervalTime(), 10.0f);  // answered as a fresh record would
  UseSettings("\"interstitialIntervalTime\": 25");
  EXPECT_EQ(SDKBundle::GetInterIntervalTime(), 25.0f);  // found at the next use
  UseSettings("\"interstitialIntervalTime\": 99");
  EXPECT_EQ(SDKBundle::GetInterIntervalTime(), 25.0f);  // the first record is kept
}

TEST_F(SettingsTest, BadMembersKeepTheirDefaultsAndNeverShowValues) {
  testsupport::ExpectError("SDKBundle/Settings: the member");
  testsupport::ExpectError("SDKBundle/Settings.json: malformed JSON");
  // Two members have the wrong type, text for a number and a number for a text, and one is right.
  // The right one must still be read: a bad member costs only itself.
  UseSettings("\"interstitialIntervalTime\": \"ten\", \"SingularSecretkey\": 123456789, \"enableBanner\": true");
  EXPECT_EQ(SDKBundle::GetInterIntervalTime(), 10.0f);
  EXPECT_EQ(SDKBundle::GetSingularSecretkey(), "");
  EXPECT_TRUE(SDKBundle::IsEnableAndroidBannerAd());
  EXPECT_TRUE(log.Contains(LogLevel::Error, "\"interstitialIntervalTime\""));
  EXPECT_TRUE(log.Contains(LogLevel::Error, "\"SingularSecretkey\""));
  // The error names the member but leaves out what it held, which matters for a key that must not
  // end up in a log.
  EXPECT_FALSE(log.Contains("123456789"));

  UseSettings("{\"settings\": {", true);  // malformed text: no record at all
  // Load is called directly because the getters would go on answering from the record kept above.
  EXPECT_EQ(SDKBundleSettings::Load(), nullptr);
}

TEST_F(SettingsTest, ReportingHelpersAndTheValueCountCheck) {
  testsupport::ExpectError("SDKBundle/Event Error: More than  4 events count");
  StoreInstall(true);
  SDKBundle::GameSuccess("7");
  SDKBundle::GameLevelEvent(1, 12);
  // Four values are the most that pass without a complaint, so this call sits just inside the
  // limit.
  SDKBundle::TrackCustomEvent("four", EventValues{1, 2, 3, 4});
  EXPECT_FALSE(log.Contains("events count"));
  SDKBundle::TrackCustomEvent("five", EventValues{1, 2, 3, 4, "e"});
  EXPECT_EQ(log.Count(" SDKBundle/Event Error: More than  4 events count, please use other methods!"), 1);
  // The fifth value triggers the error line but blocks nothing: the event is still sent with all
  // five. Each entry is the event name followed by its values, joined by colons.
  EXPECT_EQ(Product(), (std::vector<std::string>{"GameSuccess:7:0", "level:1:12", "four:1:2:3:4", "five:1:2:3:4:e"}));
}

TEST(EventValueText, OrdinaryTextForms) {
  // In C++ a const char* converts to bool more readily than to std::string, so without care this
  // would come out as "True".
  EXPECT_EQ(ToText(EventValue("abc")), "abc");  // a literal stays a text, never a bool
  EXPECT_EQ(ToText(EventValue(12)), "12");
  EXPECT_EQ(ToText(EventValue(true)), "True");
  EXPECT_EQ(ToText(EventValue(2.5f)), "2.5");
  EXPECT_EQ(ToText(EventValue(int64_t(-3))), "-3");
}

}  // namespace
}  // namespace sdktest

// Outside text in a log line: control bytes escaped (no forged or broken lines), quoted values
// cut with their length, UTF-8 never split, the whole line capped.
TEST(LogLines, OutsideTextIsEscapedAndCut) {
  const std::string big(5'000'000, 'a');
  // Inside the quotes are 199 + 3 = 202 bytes. A cut at 200 would keep one byte of the three-byte
  // character, so the expected result steps back to 199 and still reports 202.
  const std::string chinese = "\"" + std::string(199, 'x') + "点" + "\"";  // the cut falls inside the character
  const struct {
    // Quoted values are cut at 200 bytes with their full length noted, for either kind of quote
    // and also when the closing quote is missing.
    std::string in, out;
  } cases[] = {
      {"plain 点击到了人物 text", "plain 点击到了人物 text"},
      {"a\nforged [E] line\t\r\x01\x1b[31m\x7f", "a\\nforged [E] line\\t\\r\\x01\\x1b[31m\\x7f"},
      {"value \"" + big + "\" read", "value \"" + std::string(200, 'a') + "... (5000000 bytes)\" read"},
      {"last read: '" + big + "'", "last read: '" + std::string(200, 'a') + "... (5000000 bytes)'"},
      {"unclosed \"" + big, "unclosed \"" + std::string(200, 'a') + "... (5000000 bytes)"},
      {chinese, "\"" + std::string(199, 'x') + "... (202 bytes)\""},
      {"can't stop, it's fine", "can't stop, it's fine"},
  };
  for (auto& c : cases) EXPECT_EQ(engine::Printable(c.in), c.out) << c.in.substr(0, 80);
  std::string line = engine::Printable("path " + big);
  // Without quotes only the cap on the whole text applies: 5 bytes of "path " plus 3995 letters
  // make 4000, and the three dots bring the compared part to 4003.
  EXPECT_EQ(line.substr(0, 4003), "path " + std::string(3995, 'a') + "...");
  EXPECT_NE(line.find("(5000005 bytes in all)"), std::string::npos);

  // This test has no fixture, so it sets up its own capture.
  engine::ScopedLogCapture log;
  testsupport::ExpectError("(5000000 bytes)");
  // Checks that Log::Error cleans its text itself. The cleaned message is 236 bytes: 200 kept
  // letters, the length note, the words around them and the newline written as two characters.
  engine::Log::Error("Stored \"" + big + "\"\nis bad");
  ASSERT_EQ(log.sink().lines.size(), 1u);
  EXPECT_LT(log.sink().lines[0].text.size(), 300u);
  EXPECT_EQ(log.sink().lines[0].text.find('\n'), std::string::npos);
}
