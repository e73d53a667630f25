/*
 * Checks how prefab JSON becomes a template object, how templates are copied into a scene and how
 * damaged input is reported. TestProbe and FakeRect are registered as component types, so the
 * loader fills them through the reader functions given here. Prefabs come either from fixture
 * files through Resources, which handles nested names, or from inline text through PrefabLoader.
 * Probes append their Awake and OnEnable calls to g_calls, a list shared by all tests, so a test
 * that compares it must clear it first.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "engine/prefab.h"
#include "engine/registry.h"
#include "engine/resources.h"
#include "support/fault_watch.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {
// Built from the source directory fixed at compile time, so the tests do not depend on the folder
// they are run from.
const fs::path kPrefabFixtures = fs::path(HEXODUS_SOURCE_DIR) / "tests/engine/fixtures/Resources";

std::vector<std::string> g_calls;

// Has one field for each kind of value the reader offers, and notes its lifecycle calls under the
// object's name so that their order can be compared.
struct TestProbe : ComponentT<TestProbe> {
  int count = 0;
  float speed = 0;
  std::string label;
  Vector3 offset;
  Color tint = Color::white();
  bool flag = false;
  std::vector<std::string> tags;
  Ref<GameObject> target;
  void Awake() override { g_calls.push_back(gameObject()->name() + ":awake"); }
  void OnEnable() override { g_calls.push_back(gameObject()->name() + ":enable"); }
  // Swaps a target inside the copied hierarchy for its counterpart in the copy, so that an
  // instance refers to its own objects and not to the template's.
  void OnCloned(const CloneMap& m) override { target = m.Remap(target); }
};

// Each read passes the current value as the fallback, so a field absent from the JSON keeps what
// the probe already holds. Overrides on a nested prefab rely on this: Left changes its label and
// keeps the part's count of 1.
HEXODUS_COMPONENT(TestProbe, [](TestProbe& p, FieldReader& f) {
  p.count = f.Int("count", p.count);
  p.speed = f.Float("speed", p.speed);
  p.label = f.String("label", p.label);
  p.offset = f.Vec3("offset", p.offset);
  p.tint = f.Col("tint", p.tint);
  p.flag = f.Bool("flag", p.flag);
  // Strings takes no fallback, so the list is replaced only when the field is present.
  if (f.Has("tags")) p.tags = f.Strings("tags");
  TestProbe* self = &p;
  // The reader hands the object found at the path to this setter. Capturing a pointer to the probe
  // by value keeps the setter usable after this function has returned, for as long as the probe
  // lives.
  f.ObjectRef("target", [self](GameObject* g) { self->target = g->ref(); });
});

// Stands in for a transform subtype such as the UI's rect transform.
struct FakeRect : ComponentT<FakeRect, Transform> {
  Vector2 size;
};
HEXODUS_COMPONENT(FakeRect, [](FakeRect& r, FieldReader& f) { r.size = f.Vec2("size", r.size); });

// Prefab names such as "Prefab/Whole" are then looked up under the fixtures folder.
Resources& FixtureResources(Engine& e) {
  auto& r = e.Get<Resources>();
  r.SetRoot(kPrefabFixtures);
  return r;
}

// Probe and At dereference what they find without checking, so the component or path must exist.
TestProbe& Probe(GameObject& g) { return *g.GetComponent<TestProbe>(); }
GameObject& At(GameObject& root, const char* path) { return *root.transform().Find(path)->gameObject(); }
}  // namespace

// Whole contains two copies of Part, one of them renamed Left, and a Plain object with a Leaf. The
// template is checked first, then an instance of it.
TEST(Prefab, NestedPrefabsBuildATemplateThatInstantiatesInHierarchyOrder) {
  Engine e;
  g_calls.clear();
  auto tmpl = FixtureResources(e).LoadPrefab("Prefab/Whole");
  ASSERT_TRUE(tmpl);
  EXPECT_FALSE(tmpl->inScene());
  EXPECT_EQ(tmpl->name(), "Whole");
  EXPECT_NEAR(tmpl->transform().localPosition().z, 3, 1e-6);
  EXPECT_NEAR(tmpl->transform().localEulerAngles().y, 90, 1e-3);
  EXPECT_NEAR(tmpl->transform().localScale().x, 2, 1e-6);

  auto& root = Probe(*tmpl);
  EXPECT_EQ(root.count, 7);
  EXPECT_FLOAT_EQ(root.speed, 1.5f);
  EXPECT_EQ(root.label, "whole");
  EXPECT_EQ(root.offset.z, -1);
  EXPECT_NEAR(root.tint.a, 128 / 255.0, 1e-6);
  EXPECT_TRUE(root.flag);
  EXPECT_EQ(root.tags, (std::vector<std::string>{"a", "b"}));

  // Nested copies: members and component fields overridden, the rest from the part.
  ASSERT_EQ(tmpl->transform().childCount(), 3);
  GameObject& left = At(*tmpl, "Left");
  EXPECT_EQ(left.layer(), 3);
  EXPECT_EQ(left.tag(), "Piece");
  EXPECT_EQ(left.transform().localPosition().x, -1);
  // The override entry names a type that the part already has, so it updates that probe instead of
  // adding a second one.
  EXPECT_EQ(left.GetComponents<TestProbe>().size(), 1u);
  EXPECT_EQ(Probe(left).label, "left");
  EXPECT_EQ(Probe(left).count, 1);
  GameObject& second = *tmpl->transform().GetChild(1)->gameObject();
  EXPECT_EQ(second.name(), "Part");
  EXPECT_FALSE(second.activeSelf());
  EXPECT_FALSE(At(*tmpl, "Plain/Leaf").GetComponent<TestProbe>()->enabled());

  // References: the root's by path into a nested copy, the part's own re-pointed to each copy.
  EXPECT_EQ(root.target.get(), &At(*tmpl, "Left/Eye"));
  EXPECT_EQ(Probe(left).target.get(), &At(left, "Eye"));
  auto part = FixtureResources(e).LoadPrefab("Prefab/Part");
  EXPECT_EQ(Probe(*part).label, "part");  // the cached part is not changed by overrides
  EXPECT_EQ(Probe(*part).target.get(), &At(*part, "Eye"));
  EXPECT_TRUE(g_calls.empty());  // templates are never called

  auto inst = GameObject::Instantiate(*tmpl);
  // Each object gets Awake and then OnEnable before its children get theirs. Leaf's object is
  // active but its component is disabled, so it is awakened and not enabled.
  std::vector<std::string> want{"Whole(Clone):awake", "Whole(Clone):enable", "Left:awake", "Left:enable",
                                "Eye:awake", "Eye:enable", "Leaf:awake"};  // inactive part skipped, Leaf disabled
  EXPECT_EQ(g_calls, want);
  EXPECT_EQ(Probe(*inst).target.get(), &At(*inst, "Left/Eye"));
  // Instantiating must leave the template's own reference alone, or the next copy would start from
  // a wrong target.
  EXPECT_EQ(Probe(*tmpl).target.get(), &At(*tmpl, "Left/Eye"));
}

// The subtype can be chosen by the "transform" key, with its fields beside the object's own, or by
// a components entry of that type. The template is built before any Engine exists in this test;
// only the instance needs one.
TEST(Prefab, RegisteredTransformSubtypeReplacesTheTransform) {
  const char* text = R"({"prefab": {"name": "Panel", "transform": "FakeRect", "size": [3, 4], "position": [1, 0, 0],
      "children": [ { "name": "Inner", "components": [ { "type": "FakeRect", "size": [1, 2] } ] },
                    { "name": "Plain" } ] }})";
  auto go = PrefabLoader::FromText(text, "panel.json", nullptr);
  ASSERT_TRUE(go);
  auto* rect = dynamic_cast<FakeRect*>(&go->transform());
  ASSERT_TRUE(rect);
  EXPECT_EQ(rect->size.y, 4);
  EXPECT_EQ(rect->localPosition().x, 1);
  auto* inner = dynamic_cast<FakeRect*>(go->transform().Find("Inner"));
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->size.x, 1);
  EXPECT_EQ(inner->gameObject()->components().size(), 1u);  // the entry filled the transform, added nothing
  // The subtype is not passed down: a child that does not ask for it keeps the plain transform.
  EXPECT_FALSE(dynamic_cast<FakeRect*>(go->transform().Find("Plain")));

  Engine e;
  auto copy = GameObject::Instantiate(*go);
  auto* copied = dynamic_cast<FakeRect*>(&copy->transform());
  ASSERT_TRUE(copied);
  EXPECT_EQ(copied->size.x, 3);
}

TEST(Prefab, BadInputIsLoggedWithItsSourceAndNeverCrashes) {
  testsupport::ExpectErrorLines();  // damaged input on purpose
  // The first seven rows are errors of structure, which reject the whole prefab. The last three
  // lose only the part that is wrong: a nested prefab, a reference or a field. In the first row
  // the second comma is the 25th byte, which is the position the message reports.
  struct Case {
    const char* text;
    bool loads;
    const char* log;
  } cases[] = {
      {R"({"prefab": {"name": "A",,}})", false, "bad.json: malformed JSON at byte 25"},
      {R"({"prefab": {"components": [ {"type": "Nope"} ]}})", false, "bad.json: bad: unknown component type \"Nope\""},
      {R"({"prefab": {"children": [ {"name": "K", "components": [ {"count": 1} ]} ]}})", false, "needs a \"type\""},
      {R"({"prefab": {"transform": "TestProbe"}})", false, "unknown transform type \"TestProbe\""},
      {R"({"prefab": {"components": {"type": "TestProbe"}}})", false, "\"components\" should be an array"},
      {R"({"settings": {}})", false, "not a prefab"},
      {R"({"prefab": [1, 2]})", false, "must be a JSON object"},
      {R"({"prefab": {"children": [ {"prefab": "Prefab/Missing"}, {"name": "Kept"} ]}})", true,
       "nested prefab \"Prefab/Missing\""},
      {R"({"prefab": {"components": [ {"type": "TestProbe", "target": "Nowhere/Else"} ]}})", true,
       "object reference \"Nowhere/Else\""},
      {R"({"prefab": {"components": [ {"type": "TestProbe", "count": "three", "tint": [1, 2]} ]}})", true,
       "\"count\" should be a whole number"},
  };
  for (auto& c : cases) {
    // A fresh capture for each row, so a message from an earlier row cannot satisfy this one.
    ScopedLogCapture logs;
    auto go = PrefabLoader::FromText(c.text, "bad.json", [](const std::string&) { return nullptr; });
    EXPECT_EQ(bool(go), c.loads) << c.text;
    EXPECT_TRUE(logs.Contains(c.log)) << c.text << "\n got: " << (logs.lines().empty() ? "" : logs.lines()[0].text);
  }
  ScopedLogCapture logs;
  // Rows are picked by index here and below, so new rows belong at the end of the table. With no
  // nested loader at all, the missing prefab is still dropped and its sibling kept.
  auto kept = PrefabLoader::FromText(cases[7].text, "bad.json", nullptr);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->transform().childCount(), 1);
  auto typo = PrefabLoader::FromText(cases[9].text, "bad.json", nullptr);
  // Fields of the wrong type keep the probe's defaults, and reading goes on after the first bad
  // one, so both are reported.
  EXPECT_EQ(Probe(*typo).count, 0);
  EXPECT_EQ(Probe(*typo).tint, Color::white());
  EXPECT_TRUE(logs.Contains(LogLevel::Warning, "\"tint\" should be"));

  // Deeply nested children stop at a limit instead of exhausting the stack.
  std::string deep = R"({"prefab": )";
  // Each round opens an object and an array, so with the outer and innermost objects the text is
  // 1002 levels deep.
  for (int i = 0; i < 500; ++i) deep += R"({"children": [)";
  deep += "{}";
  for (int i = 0; i < 500; ++i) deep += "]}";
  deep += "}";
  EXPECT_FALSE(PrefabLoader::FromText(deep, "deep.json", nullptr));
  EXPECT_TRUE(logs.Contains("nested deeper than"));

  // Brackets inside strings are text, however the strings escape their quotes and backslashes.
  const std::string open(1001, '['), close(1001, ']');
  struct DepthCase {
    std::string text;
    bool parses;
  };
  // The first text holds its 1001 brackets inside a string that begins with an escaped quote, so
  // its depth is 1. In the second the string is a lone escaped backslash and ends there, so the
  // brackets are real and reach 1002 levels. The third is exactly 1000 deep and must pass;
  // counting the two brackets in its string would make it 1002.
  for (const DepthCase& c : {DepthCase{R"({"s": "\")" + open + R"(\\"})", true},
                             DepthCase{R"({"s": "\\", "a": )" + open + close + "}", false},
                             DepthCase{R"(["[{", )" + std::string(999, '[') + std::string(999, ']') + "]", true}}) {
    nlohmann::json out;
    EXPECT_EQ(ParseJsonQuiet(c.text, out), c.parses) << c.text.substr(0, 40);
  }
}

// The cycle is reported twice, once by Resources and once by the loader that drops the nested
// entry. The outer prefab still loads, without the copy of itself.
TEST(Prefab, APrefabThatContainsItselfIsCutOff) {
  testsupport::ExpectError("Resources: prefab \"Prefab/Loop\" contains itself");
  testsupport::ExpectError("nested prefab \"Prefab/Loop\"");
  ScopedLogCapture logs;
  Engine e;
  auto loop = FixtureResources(e).LoadPrefab("Prefab/Loop");
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop->transform().childCount(), 0);
  EXPECT_TRUE(logs.Contains(LogLevel::Error, "\"Prefab/Loop\" contains itself"));
}
