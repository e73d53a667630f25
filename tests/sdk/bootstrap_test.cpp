/*
 * Creates the SDK root object from a prefab and checks what it starts, in what order, and when it
 * refuses to run. Most of the start-up happens while the object is being created, so installer
 * name and settings must be scripted before CreateRoot(). Relaunch() separates the launches within
 * a test, while some fakes keep their counters across it. The frame rate overlay, version
 * comparison and stored server choices are covered at the end.
 */
#include "sdk_fixture.h"

#include "core/CoDelegator.h"
#include "engine/registry.h"
#include "sdk/CVSDKTime.h"
#include "sdk/EnvironmentSettings.h"
#include "sdk/SDKBundleSettings.h"
#include "sdk/Tracking.h"
#include "support/fault_watch.h"

using namespace Corvalt::Bundles::Internal;

namespace sdktest {
namespace {

// The SDK root object as the main scene carries it.
constexpr const char* kRootPrefab = R"({"prefab": {"name": "CVSDKBundle", "components": [
  {"type": "CVSDKBundleBehaviour", "CVLogLevel": "DEBUG"}]}})";

class BootstrapTest : public SdkTest {
 protected:
  // Start-up runs during Instantiate(), so callers can check its effects before any frame. The
  // returned reference tests false if the root destroyed itself on the way.
  engine::Ref<engine::GameObject> CreateRoot() {
    auto tmpl = engine::PrefabLoader::FromText(kRootPrefab, "root", nullptr);
    EXPECT_TRUE(tmpl);
    return engine::GameObject::Instantiate(*tmpl);
  }
  // Index of the first log line holding `text`, -1 when none does.
  int LineOf(const std::string& text) {
    // Matches part of a line and takes the earliest hit, which is what the order check needs.
    for (size_t i = 0; i < log.lines().size(); ++i)
      if (log.lines()[i].text.find(text) != std::string::npos) return int(i);
    return -1;
  }
};

TEST_F(BootstrapTest, StoreInstallStartsTheLayerInOrder) {
  // Scripted first, because the root asks for the installer name while it is created.
  bridge->ScriptValue("com.cv.installsource.CVInstallSource", "GetPackageInstallerName", "com.android.vending");
  auto root = CreateRoot();
  EXPECT_TRUE(CVSDKBundleBehaviour::IsCheckKey());
  EXPECT_TRUE(root->GetComponent<CVCoDelegator>());
  EXPECT_TRUE(root->GetComponent<CVSDKTime>());
  EXPECT_TRUE(engine::GameObject::Find("GameAnalytics"));
  EXPECT_TRUE(engine::GameObject::Find("SingularSDKObject"));
  EXPECT_TRUE(sdk_services::Services().productAnalytics->initialized);
  std::vector<int> order;
  for (const char* line : {"CVSDKBundle: Initializing Analytics", "CVSDKBundle: Initializing AnalyticsManager",
                           "CVSDKBundle: Initializing Singular", "CVSDKBundle: Initializing GDPR",
                           "Google Mobile Ads gathering consent.", "CVSDKBundle: Install Source_com.android.vending",
                           "CVSDKBundle: Initializing GameAnalytics"})
    order.push_back(LineOf(line));
  // A message that was not logged gives -1. At the front the second condition catches it, and
  // anywhere later it breaks the ascending order.
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()) && order.front() >= 0) << ::testing::PrintToString(order);
  Frames(1);
  EXPECT_EQ(ProductCount("minutes_thousand:0"), 1);
}

// Product analytics needs the expected installer name. A different name, no name and a missing
// plugin each leave it off, and the game keeps running.
TEST_F(BootstrapTest, OtherInstallSourcesLeaveProductAnalyticsOff) {
  testsupport::ExpectError("CheckKey failed");
  struct Case {
    const char* name;
    std::function<void()> script;
  };
  const std::vector<Case> cases = {
      {"side-loaded", [] {}},
      {"other store", [this] { bridge->ScriptValue(CVSDKBundleBehaviour::RoutinesClassPath, "GetPackageInstallerName", "com.amazon.venezia"); }},
      {"no plugin", [this] { bridge->SetMissing(CVSDKBundleBehaviour::RoutinesClassPath); }},
  };
  for (const Case& c : cases) {
    Relaunch();
    // Without this, the error from the side-loaded case would still be found in the "other store"
    // case.
    log.sink().Clear();
    // Runs after Relaunch() and before CreateRoot(), so it shapes just this launch.
    c.script();
    CreateRoot();
    Frames(1);
    EXPECT_FALSE(CVSDKBundleBehaviour::IsCheckKey()) << c.name;
    EXPECT_FALSE(engine::GameObject::Find("GameAnalytics")) << c.name;
    EXPECT_TRUE(Product().empty()) << c.name;
    // Another store's name is read without trouble and simply does not match, so no error is
    // logged. The other two cases yield no name, which is an error.
    EXPECT_EQ(log.Contains(engine::LogLevel::Error, "CheckKey failed"), std::string(c.name) != "other store") << c.name;
  }
}

TEST_F(BootstrapTest, OnlyOneRootAndOnlyWithSettings) {
  testsupport::ExpectError("CheckKey failed: no installer package name");
  testsupport::ExpectError("Can't find CVSDKBundle Settings file.");
  testsupport::ExpectError("SDKBundle/Settings.json: malformed JSON");
  testsupport::ExpectError("CVSDKBundle prefab HAS to be at the ROOT level!");
  auto first = CreateRoot();
  auto second = CreateRoot();
  EXPECT_FALSE(second);  // destroyed itself
  EXPECT_TRUE(first);
  // One consent request for two roots: the second went away before starting anything.
  EXPECT_EQ(consent->updates, 1);

  Relaunch();
  UseSettings("");
  CreateRoot();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Can't find CVSDKBundle Settings file."));
  EXPECT_EQ(CVSDKBundleBehaviour::Instance(), nullptr);
  // The count carries over from the first launch, so 1 means that this launch asked for nothing.
  EXPECT_EQ(consent->updates, 1);
  Frames(3);  // the game goes on

  // A file that is there but damaged: one message, naming the parse error, not "can't find".
  Relaunch();
  // The text breaks off inside an object, so it cannot be parsed.
  UseSettings("{\"settings\": {", true);
  // The "Can't find" error of the previous launch must go, or the last check of this part would
  // find it.
  log.sink().Clear();
  CreateRoot();
  Corvalt::Bundles::Internal::SDKBundle::GetInterIntervalTime();  // a later use does not read (and report) it again
  EXPECT_EQ(log.Count("SDKBundle/Settings.json: malformed JSON"), 1);
  EXPECT_FALSE(log.Contains("Can't find CVSDKBundle Settings file."));

  Relaunch();
  // With good settings back, the parent object is the one reason left for the root to refuse.
  UseShippedSettings();
  auto parent = engine::GameObject::Create("Parent");
  auto child = engine::GameObject::Create("Child", &parent->transform());
  child->AddComponent<CVSDKBundleBehaviour>();
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "CVSDKBundle prefab HAS to be at the ROOT level!"));
  EXPECT_EQ(CVSDKBundleBehaviour::Instance(), nullptr);
}

TEST_F(BootstrapTest, FrameRateOverlay) {
  testsupport::ExpectError("CheckKey failed: no installer package name");
  UseSettings("\"enableFPS\": true");
  auto root = CreateRoot();
  auto* b = CVSDKBundleBehaviour::Instance();
  ASSERT_TRUE(b);
  Frames(30);
  // At 60 frames a second each frame takes 1000 / 60 = 16.67 ms. Half a second of frames is enough
  // for the text to appear.
  EXPECT_EQ(b->fpsText, "FPS: 60.00 (16.67 ms)");
  auto label = b->GUILabel();
  EXPECT_TRUE(label.visible);
  EXPECT_EQ(label.rect.x, 40);
  EXPECT_EQ(label.rect.width, 200);
  EXPECT_EQ(label.style.fontSize, 30);
  EXPECT_TRUE(label.style.bold);

  Relaunch();
  UseShippedSettings();
  CreateRoot();
  Frames(60);
  // The shipped settings leave the overlay off, so even a full second of frames produces no text.
  EXPECT_EQ(CVSDKBundleBehaviour::Instance()->fpsText, "");
  EXPECT_FALSE(CVSDKBundleBehaviour::Instance()->GUILabel().visible);

  auto go = engine::GameObject::Create("fps");
  auto d = go->AddComponent<FPSDisplay>();
  d->alignment = FPSDisplay::Alignment::Right;
  Frames(30);
  EXPECT_EQ(d->GetFPSText(), "FPS: 60.00 (16.67 ms)");
  // The callback stands in for measuring the text and answers 100. Right alignment then gives x =
  // 1080 - 16 - 100 = 964, a margin of 16 from the edge.
  auto l = d->GUILabel(1080, [](const std::string&, const TextStyle&) { return 100.0f; });
  EXPECT_EQ(l.rect.x, 1080 - 16 - 100);
  std::string written;
  d->textMesh = [&](const std::string& t) { written = t; };
  Frames(1);
  EXPECT_EQ(written, "FPS: 60.00 (16.67 ms)");
  // With textMesh set the text goes there and no label is drawn, so no measuring callback is
  // needed.
  EXPECT_FALSE(d->GUILabel(1080, nullptr).visible);
  // The format drops a leading zero, so 0.5 prints as .50.
  EXPECT_EQ(Fps::Text(0.5f, 2000), "FPS: .50 (2000.00 ms)");
}

TEST(CompareVersions, Cases) {
  using R = VersionComparisonResult;
  struct Case {
    const char* a;
    const char* b;
    R expected;
  };
  // Parts compare as numbers, so 1.10 is above 1.9 and beta10 above beta3. A missing part counts
  // as 0, as does the x in 2.x. A beta ranks below its own release but above an earlier one.
  for (const Case& c : {Case{"1.2-beta3", "1.2", R::Lesser}, Case{"1.2", "1.2-beta3", R::Greater},
                        Case{"1.2-beta3", "1.2-beta10", R::Lesser}, Case{"1.10", "1.9", R::Greater},
                        Case{"1.0", "1", R::Equal}, Case{"1.4.1", "1.4.1", R::Equal},
                        Case{"1.2-beta2", "1.2-beta2x", R::Greater}, Case{"2.x", "2.0", R::Equal},
                        Case{"1.3-beta1", "1.2", R::Greater}})
    EXPECT_EQ(Tracking::CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace sdktest

namespace sdktest {
namespace {

// Uses the fixture for its key-value store, where the server choices are kept.
class EnvironmentTest : public SdkTest {};

TEST_F(EnvironmentTest, StoredServerChoices) {
  using namespace Corvalt::Bundles::Internal::EnvironmentSettings;
  using S = EnvironmentSettingsLocalStorage;
  // Nothing has been saved yet, so this is the default.
  EXPECT_EQ(S::GetServer(Api::Analytics), Server::Tech);
  EXPECT_TRUE(S::SaveRemoteConfigServer(Server::Dev, Api::Analytics));
  EXPECT_TRUE(S::SaveRemoteConfigServer(Server::Staging, Api::RemoteConfig));
  EXPECT_EQ(S::GetServer(Api::Analytics), Server::Dev);
  // GetServer() answers Tech here even though Staging was saved for this Api.
  EXPECT_EQ(S::GetServer(Api::RemoteConfig), Server::Tech);
  EXPECT_EQ(store->GetInt("RemoteConfigServer"), 1);
  // Both placeholders in the template are filled with the server's name.
  EXPECT_EQ(S::GetURL("https://{0}.example/{0}", Api::Analytics), "https://Tech.example/Tech");
}

}  // namespace
}  // namespace sdktest
