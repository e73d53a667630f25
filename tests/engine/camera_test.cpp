/*
 * Checks the conversions between world, viewport and screen space, the choice and drawing order of
 * cameras, and the screen size and device language settings. The projection tests send a point
 * forward and bring it back by a second path, so an error in either direction shows as a distance.
 * Except for the plain locale table, each test first builds a local Engine, and the objects and
 * services it uses are reached while that Engine lives. Expected pixels in the projection test
 * rest on the default 1080 by 1920 screen.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/camera.h"
#include "engine/engine.h"
#include "engine/registry.h"
#include "engine/screen.h"

using namespace engine;

namespace {
// The tag defaults to MainCamera, so a camera made without naming a tag is a candidate for
// Camera::main().
Ref<Camera> MakeCamera(const char* name, Vector3 pos, Vector3 euler, float fov, const char* tag = "MainCamera") {
  auto go = GameObject::Create(name);
  go->SetTag(tag);
  go->transform().SetPosition(pos);
  go->transform().SetEulerAngles(euler);
  auto cam = go->AddComponent<Camera>();
  cam->fieldOfView = fov;
  return cam;
}

// Removes from the offset its part along the ray and measures what is left. This holds only for a
// direction of length one, and a point behind the origin is measured to the extended line.
float DistanceToRay(const Ray& r, Vector3 p) {
  Vector3 op = p - r.origin;
  return (op - r.direction * Vector3::Dot(op, r.direction)).magnitude();
}
}  // namespace

// The board camera looks down at the board; the game uses 30 and 40 degrees by aspect.
class CameraProjection : public ::testing::TestWithParam<float> {};

TEST_P(CameraProjection, WorldToScreenAndBackThroughARayAgree) {
  Engine e;
  float fov = GetParam();
  auto cam = MakeCamera("cam", {0, 12, -9}, {50, 0, 0}, fov);

  // A point on the view axis lands in the middle of the screen at its depth.
  Vector3 ahead = cam->transform().position() + cam->transform().forward() * 15.0f;
  // Half of 1080 by 1920 gives 540 and 960, and z is the distance along the view axis, not a 0 to
  // 1 depth.
  Vector3 mid = cam->WorldToScreenPoint(ahead);
  EXPECT_NEAR(mid.x, 540.0f, 1e-2f);
  EXPECT_NEAR(mid.y, 960.0f, 1e-2f);
  EXPECT_NEAR(mid.z, 15.0f, 1e-4f);

  // The top edge of the view at depth d is d * tan(fov / 2) above the axis.
  float d = 7.0f;
  // With a field of view of 30 and d = 7 the offset is 7 * tan(15 degrees), about 1.88 units. It
  // must land on y = 1920, which also fixes that screen y grows upwards and that fieldOfView is
  // the vertical angle.
  Vector3 top = cam->transform().position() +
                cam->transform().rotation() * Vector3{0, d * std::tan(fov * 0.5f * Mathf::Deg2Rad), d};
  EXPECT_NEAR(cam->WorldToScreenPoint(top).y, 1920.0f, 0.05f);

  for (Vector3 p : {Vector3{0, 0, 0}, Vector3{1.5f, 0, 1.3f}, Vector3{-2.2f, 0.4f, -1.1f}, Vector3{3, 1, 4}}) {
    Vector3 s = cam->WorldToScreenPoint(p);
    Ray ray = cam->ScreenPointToRay(s);
    EXPECT_LT(DistanceToRay(ray, p), 1e-3f) << p.ToString();
    // The ray starts on the near plane, and going back from screen with the depth is exact.
    EXPECT_NEAR(cam->WorldToCameraPoint(ray.origin).z, cam->nearClipPlane, 1e-4f);
    // The z that WorldToScreenPoint left in s is what lets this find one point instead of a whole
    // ray.
    Vector3 back = cam->ScreenToWorldPoint(s);
    EXPECT_LT(Vector3::Distance(back, p), 1e-3f) << p.ToString();
    Vector3 vp = cam->WorldToViewportPoint(p);
    Vector3 s2 = cam->ViewportToScreenPoint(vp);
    EXPECT_NEAR(s2.x, s.x, 1e-3f);
    EXPECT_NEAR(cam->ScreenToViewportPoint(s).y, vp.y, 1e-5f);
  }
}

INSTANTIATE_TEST_SUITE_P(Fov, CameraProjection, ::testing::Values(30.0f, 40.0f));

TEST(Camera, OrthographicAndViewportRectFollowTheScreen) {
  Engine e;
  e.Get<Screen>().SetSize(1000, 2000);
  auto cam = MakeCamera("ui", {0, 0, -10}, {0, 0, 0}, 60);
  cam->orthographic = true;
  cam->orthographicSize = 10;  // 20 units tall, 10 wide on a 1:2 screen
  // The point is the top right corner of the view: 5 is half the width and 10 half the height.
  // Depth is 3 - (-10) = 13.
  Vector3 s = cam->WorldToScreenPoint({5, 10, 3});
  EXPECT_NEAR(s.x, 1000, 1e-2f);
  EXPECT_NEAR(s.y, 2000, 1e-2f);
  EXPECT_NEAR(s.z, 13, 1e-4f);
  // Pixel 250 of 1000 is a quarter across, so x is -5 + 0.25 * 10 = -2.5; y is -10 + 0.25 * 20 =
  // -5. In an orthographic view the offset moves the ray's origin and the direction stays forward.
  Ray r = cam->ScreenPointToRay(Vector2{250, 500});
  EXPECT_NEAR(r.origin.x, -2.5f, 1e-4f);
  EXPECT_NEAR(r.origin.y, -5.0f, 1e-4f);
  EXPECT_EQ(r.direction, Vector3::forward());

  // A camera drawing on the right half of the screen maps its viewport there.
  cam->rect = {0.5f, 0, 0.5f, 1};
  // The aspect comes from the camera's own part of the screen: 500 by 2000 pixels.
  EXPECT_FLOAT_EQ(cam->aspect(), 0.25f);
  // The middle of the right half is 0.5 + 0.5 * 0.5 = 0.75 of the width, pixel 750.
  EXPECT_NEAR(cam->ViewportToScreenPoint({0.5f, 0.5f, 0}).x, 750, 1e-3f);
}

// The cameras made before Board each fail one condition: the tag, the enabled flag or the active
// object. Board has the lowest depth, so a choice by greatest depth among all cameras would pick
// the wrong one.
TEST(Camera, MainIsTheFirstEnabledTaggedCameraOnAnActiveObject) {
  Engine e;
  EXPECT_FALSE(Camera::main());
  auto ui = MakeCamera("UICamera", {}, {}, 60, "Untagged");
  ui->depth = 5;
  auto off = MakeCamera("Off", {}, {}, 60);
  off->SetEnabled(false);
  auto hidden = MakeCamera("Hidden", {}, {}, 60);
  hidden->gameObject()->SetActive(false);
  auto board = MakeCamera("Board", {}, {}, 30);
  board->depth = -1;
  ASSERT_TRUE(Camera::main());
  EXPECT_EQ(Camera::main()->gameObject()->name(), "Board");

  // The tag plays no part here, but disabled cameras and those on inactive objects are still left
  // out.
  auto all = Camera::allCameras();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->gameObject()->name(), "Board");  // drawing order: depth
  EXPECT_EQ(all[1]->gameObject()->name(), "UICamera");

  // No tick runs between the two lines, so a destroyed camera must stop being main at once.
  GameObject::Destroy(board->gameObject());
  EXPECT_FALSE(Camera::main());
}

TEST(Camera, ReadsItsFieldsFromPrefabJson) {
  Engine e;
  ScopedLogCapture log;
  // The keys "near" and "far" fill nearClipPlane and farClipPlane, and the fourth number of "rect"
  // is the height.
  auto go = PrefabLoader::FromText(R"({"prefab": {"name": "Main Camera", "tag": "MainCamera",
      "components": [{"type": "Camera", "fieldOfView": 40, "near": 0.5, "far": 80, "depth": 2,
                      "cullingMask": 33, "rect": [0, 0, 1, 0.5]}]}})",
                                   "cam.json", nullptr);
  ASSERT_TRUE(go);
  auto cam = go->GetComponent<Camera>();
  ASSERT_TRUE(cam);
  EXPECT_FLOAT_EQ(cam->fieldOfView, 40);
  EXPECT_FLOAT_EQ(cam->nearClipPlane, 0.5f);
  EXPECT_FLOAT_EQ(cam->farClipPlane, 80);
  EXPECT_FLOAT_EQ(cam->depth, 2);
  EXPECT_EQ(cam->cullingMask, 33);
  EXPECT_FLOAT_EQ(cam->rect.height, 0.5f);
}

TEST(Screen, RefusesEmptySizesAndKeepsTheOldOne) {
  Engine e;
  ScopedLogCapture log;
  Screen& s = e.Get<Screen>();
  EXPECT_EQ(s.width(), 1080);
  EXPECT_EQ(s.height(), 1920);
  // One bad side is enough to refuse the whole size. These two calls and the NaN dpi each log one
  // line, which makes the three counted below.
  s.SetSize(0, 1920);
  s.SetSize(1080, -5);
  s.SetDpi(std::nanf(""));
  EXPECT_EQ(s.width(), 1080);
  EXPECT_EQ(s.height(), 1920);
  EXPECT_FLOAT_EQ(s.dpi(), 160);
  EXPECT_EQ(log.lines().size(), 3u);
  s.SetSize(1440, 1920);
  EXPECT_FLOAT_EQ(s.aspect(), 0.75f);
  // A camera's aspect follows at once.
  auto cam = MakeCamera("cam", {}, {}, 30);
  EXPECT_FLOAT_EQ(cam->aspect(), 0.75f);
}

TEST(Device, LanguageCodesFromLocales) {
  struct Case {
    const char* locale;
    int code;
  };
  // A script beats a region: zh-Hant-CN gives 41 although zh_CN gives 40, while a bare zh stays 6.
  // Encoding and modifier suffixes do not matter, and an empty, unknown, C or POSIX locale gives
  // 42.
  const Case cases[] = {
      {"en_US.UTF-8", 10}, {"de_DE", 15},          {"nl_NL.UTF-8@euro", 9}, {"zh", 6},
      {"zh_CN.UTF-8", 40}, {"zh_SG", 40},          {"zh_TW.UTF-8", 41},     {"zh_HK", 41},
      {"zh-Hant-CN", 41},  {"zh-Hans", 40},        {"pt_BR", 28},           {"ja_JP", 22},
      {"ko_KR", 23},       {"es_MX", 34},          {"fr_CA", 14},           {"id_ID", 20},
      {"it_IT", 21},       {"ru_RU", 30},          {"th_TH", 36},           {"tr_TR", 37},
      {"vi_VN", 39},       {"nb_NO", 26},          {"C", 42},               {"POSIX", 42},
      {"", 42},            {"xx_YY", 42},
  };
  for (const auto& c : cases) EXPECT_EQ(int(LanguageFromLocale(c.locale)), c.code) << c.locale;
  EXPECT_STREQ(SystemLanguageName(SystemLanguage::ChineseSimplified), "ChineseSimplified");
}

TEST(Device, ReadsTheDesktopLocaleInOrderAndTestsCanReplaceIt) {
  Engine e;
  Device& d = e.Get<Device>();
  // Save and restore the variables the default source reads.
  struct Saved {
    const char* name;
    std::string value;
    bool set;
  } saved[] = {{"LC_ALL", "", false}, {"LC_MESSAGES", "", false}, {"LANG", "", false}};
  // The flag keeps a variable that was unset apart from one set to an empty string, so each can be
  // put back as it was. The value is copied because setenv may invalidate the pointer from getenv.
  for (auto& s : saved)
    if (const char* v = std::getenv(s.name)) s.value = v, s.set = true;

  setenv("LC_ALL", "", 1);  // set but empty: skipped
  setenv("LC_MESSAGES", "de_DE.UTF-8", 1);
  setenv("LANG", "fr_FR.UTF-8", 1);
  EXPECT_EQ(d.systemLanguage(), SystemLanguage::German);
  // The language is looked up again on each call, so removing the variable lets LANG decide
  // without a new Engine.
  unsetenv("LC_MESSAGES");
  EXPECT_EQ(d.systemLanguage(), SystemLanguage::French);

  for (auto& s : saved) {
    if (s.set)
      setenv(s.name, s.value.c_str(), 1);
    else
      unsetenv(s.name);
  }

  d.SetLanguage(SystemLanguage::Chinese);
  EXPECT_EQ(int(d.systemLanguage()), 6);
  d.SetLanguage(SystemLanguage::ChineseTraditional);
  EXPECT_EQ(int(d.systemLanguage()), 41);
  // A source set later wins over the language fixed above, and nl_BE gives the same 9 as nl_NL.
  d.SetLocaleSource([] { return std::string("nl_BE"); });
  EXPECT_EQ(int(d.systemLanguage()), 9);
}
