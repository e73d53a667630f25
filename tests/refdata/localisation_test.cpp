/*
 * Checks how the game picks its language, looks up texts and keeps labels translated. LanguageMgr
 * holds the current code, RefLanguage turns an English key into that language's text, and a
 * LangProxy beside a label repeats the lookup when LangChange is sent. The tests follow that path
 * from the first start to a language switch, then run the shipped table through the same lookup.
 * The table, the managers and the message bus are shared static state, which the fixture resets
 * around each test.
 */
#include <set>

#include "core/LocalSave.h"
#include "core/Util.h"
#include "engine/screen.h"
#include "engine/ui.h"
#include "refdata/LangProxy.h"
#include "refdata/LangText.h"
#include "refdata/LanguageMgr.h"
#include "refdata/RefDataMgr.h"
#include "refdata/RefLanguage.h"
#include "refdata_fixture.h"

namespace {

using engine::SystemLanguage;

class Localisation : public RefdataTest {
 protected:
  void Device(SystemLanguage l) { e.Get<engine::Device>().SetLanguage(l); }
  void LoadLanguage(const std::string& rows) {
    D2TableMgr::LoadByTable<std::string, RefLanguage>(
        RefLanguage::cacheMap, D2TableMgr::LoadTableByText("language", "c\nKey\tCN\tDE\tFR\n" + rows));
  }
  // The text is set before a LangProxy can be added, because a proxy without a key of its own uses
  // the label's text as its key.
  engine::Ref<engine::Text> Label(const std::string& text = "") {
    auto go = engine::GameObject::Create("label");
    auto t = go->AddComponent<engine::Text>();
    t->SetText(text);
    return t;
  }
  // A message type without an entry in the table counts as no listeners.
  static size_t LangListeners() {
    auto& table = Send::Instance().broadcastTable;
    auto it = table.find(SendType::LangChange);
    return it == table.end() ? 0 : it->second.size();
  }
};

TEST_F(Localisation, LanguageChosenOnFirstStartAndKeptAfter) {
  struct Case {
    const char* name;
    bool stored;
    int storedCode;
    SystemLanguage device;
    int want;
  };
  const Case cases[] = {
      {"unspecified Chinese counts as simplified", false, 0, SystemLanguage::Chinese, 40},
      {"a supported device language", false, 0, SystemLanguage::German, 15},
      {"an unsupported one falls back to English", false, 0, SystemLanguage::Dutch, 10},
      {"a stored choice wins over the device", true, 40, SystemLanguage::German, 40},
      {"a stored code outside the table is used as is", true, 99, SystemLanguage::German, 99},
  };
  for (const auto& c : cases) {
    engine::ResetRegistry::ResetAll();
    // The save must be empty for each case: a choice stored by the previous one would win over the
    // device language.
    LocalSave::DeleteAll();
    if (c.stored) LocalSave::SetInt("CurLanguage", c.storedCode);
    Device(c.device);
    int changes = 0;
    struct Counter {
      int* n;
      // Adds 1 for a message without arguments and 100 for one with any, so a total of 1 proves
      // exactly one empty LangChange.
      void On(const SendArgs& a) { *n += a.empty() ? 1 : 100; }
    } counter{&changes};
    // Registered after the reset and before Init(), since the message is sent during Init().
    Send::RegisterMsg(SendType::LangChange, BroadcastCallBack::Of(&counter, &Counter::On));
    LanguageMgr::Instance().Init();
    EXPECT_EQ(LanguageMgr::Instance().CurLang(), c.want) << c.name;
    // The chosen code is written back even when it came from the device or the English fallback,
    // so the next start finds a stored choice.
    EXPECT_EQ(LocalSave::GetInt("CurLanguage"), c.want) << c.name;
    EXPECT_EQ(changes, 1) << c.name;
    EXPECT_EQ(LanguageMgr::Instance().languageDic.size(), 15u);
    // The callback holds the address of a local that ends with this pass of the loop, so it has to
    // leave the bus first.
    Send::UnregisterMsg(SendType::LangChange, BroadcastCallBack::Of(&counter, &Counter::On));
  }
  // A stored value that is not a number reads as English.
  engine::ResetRegistry::ResetAll();
  LocalSave::SetString("CurLanguage", "de");
  LanguageMgr::Instance().Init();
  EXPECT_EQ(LanguageMgr::Instance().CurLang(), 10);
  // The list has its own order: English comes first and simplified Chinese second, although their
  // codes are 10 and 40.
  EXPECT_EQ(LanguageMgr::Instance().languageDic.front().second, "English");
  EXPECT_EQ(LanguageMgr::Instance().languageDic[1], (std::pair<int, std::string>{40, "简体中文"}));
}

TEST_F(Localisation, LookupFallsBackToTheKey) {
  auto& lang = LanguageMgr::Instance();
  EXPECT_EQ(RefLanguage::GetValue("Level {0}"), "Level {0}");  // empty table
  EXPECT_EQ(RefLanguage::GetValueParam("Level {0}", {"3"}), "Level 3");
  // The doubled backslash puts the two characters backslash and n into the table, as a text file
  // would hold them. The lookups below use a real line break instead.
  LoadLanguage("Level {0}\t第{0}关\tStufe\\n{0}\t\n"
               "Try again\\n+5moves\t\tNochmal\\n+5 Züge\t\n");
  // Columns the table lacks read as empty texts, each reported once per row.
  ASSERT_EQ(Errors().size(), 2u * 11u);
  // The 22 errors come from 15 languages, less English, which is the key itself, and less the
  // three columns given: 11 missing columns for each of two rows.
  EXPECT_EQ(Errors().front(), "表\"RefLanguage\"：第3行第ES列数据填写错误: ");
  EXPECT_EQ(Errors().back(), "表\"RefLanguage\"：第4行第ZH_TW列数据填写错误: ");
  // Cleared so that the last check of this test proves that a missing text or an unknown key is
  // not logged.
  logs.sink().Clear();
  struct Case {
    int code;
    const char* key;
    const char* want;
  } cases[] = {
      {15, "Level {0}", "Stufe\n{0}"},        // backslash-n becomes a line break
      {40, "Level {0}", "第{0}关"},
      {14, "Level {0}", "Level {0}"},          // empty cell: the key
      {30, "Level {0}", "Level {0}"},          // a language without this column's text
      {10, "Try again\n+5moves", "Try again\n+5moves"},
      {15, "Try again\n+5moves", "Nochmal\n+5 Züge"},  // a key with a real line break finds its row
      {15, "Missing", "Missing"},
      {15, "", ""},
  };
  for (const auto& c : cases) {
    // Assigning the field changes the lookup alone; it does not go through SwitchLanguage().
    lang.curLang = c.code;
    EXPECT_EQ(RefLanguage::GetValue(c.key), c.want) << c.code << " " << c.key;
  }
  EXPECT_EQ(Errors(), std::vector<std::string>{});
}

TEST_F(Localisation, BoundLabelsFollowTheLanguage) {
  LanguageMgr::Instance().Init();
  auto level = Label();
  auto moves = Label();
  // The label is bound while the table is still empty. It keeps its key and arguments, which is
  // why the switch further down can translate it although the rows arrive later.
  Util::SetTextFormat(level.get(), "Level {0}", {"3"});
  EXPECT_EQ(level->text(), "Level 3");  // empty table: the English key, formatted
  LoadLanguage("Level {0}\t第{0}关\tLevel {0}\tNiveau {0}\n{0} Moves\t{0}步\t{0} Züge\t{0} coups\n");
  Util::SetText(moves.get(), "{0} Moves");
  // A static label: its own text is its key.
  auto title = Label("{0} Moves");
  auto staticProxy = title->gameObject()->AddComponent<LangProxy>();
  EXPECT_TRUE(staticProxy->registered());
  auto keyed = Label("ignored");
  // The object stays inactive until the key is set, so the proxy wakes with "Level {0}" and does
  // not take the label's text "ignored" as its key.
  keyed->gameObject()->SetActive(false);
  keyed->gameObject()->AddComponent<LangProxy>()->key = "Level {0}";
  keyed->gameObject()->SetActive(true);

  LanguageMgr::Instance().SwitchLanguage(14);
  EXPECT_EQ(level->text(), "Niveau 3");
  // This label was given no arguments, so the placeholder stays visible; the label above was given
  // "3" and is formatted.
  EXPECT_EQ(moves->text(), "{0} coups");
  EXPECT_EQ(title->text(), "{0} coups");
  EXPECT_EQ(keyed->text(), "Niveau {0}");

  // SetText keeps the arguments an earlier SetTextFormat gave: the next change formats with them.
  Util::SetText(level.get(), "{0} Moves");
  // SetText shows the translation unformatted at once; the kept "3" is filled in only by the next
  // language change.
  EXPECT_EQ(level->text(), "{0} coups");
  LanguageMgr::Instance().SwitchLanguage(40);
  EXPECT_EQ(level->text(), "3步");
  auto proxy = level->gameObject()->GetComponent<LangProxy>();
  EXPECT_TRUE(proxy->isDynamic);
  EXPECT_EQ(proxy->langKey, "{0} Moves");
  EXPECT_EQ(proxy->langValue, (std::vector<std::string>{"3"}));

  // No label on the object: the binding stays inert and never joins the bus.
  auto bare = engine::GameObject::Create("bare")->AddComponent<LangProxy>();
  EXPECT_FALSE(bare->registered());
}

TEST_F(Localisation, BindingLeavesTheBusWithItsLabel) {
  LanguageMgr::Instance().Init();
  auto a = Label();
  auto b = Label();
  Util::SetText(a.get(), "x");
  Util::SetText(b.get(), "y");
  EXPECT_EQ(LangListeners(), 2u);

  engine::GameObject::Destroy(a->gameObject());
  // Destruction takes effect as frames run, so one frame must pass before the listeners are
  // counted.
  e.RunFrames(1);
  EXPECT_EQ(LangListeners(), 1u);

  // Only the label goes; the object and its binding stay, and leave the bus at the next change.
  auto proxy = b->gameObject()->GetComponent<LangProxy>();
  // This passes the label component and not its object, unlike the Destroy call above.
  engine::GameObject::Destroy(b);
  e.RunFrames(1);
  LanguageMgr::Instance().SwitchLanguage(15);
  EXPECT_FALSE(proxy->registered());
  EXPECT_EQ(LangListeners(), 0u);
  // A further change after the last proxy has left must still go through without an error.
  LanguageMgr::Instance().SwitchLanguage(10);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Localisation, ShippedLanguageTableLoads) {
  RefDataMgr::LoadGeneric<std::string, RefLanguage>(RefLanguage::cacheMap);
  EXPECT_TRUE(Errors().empty());
  auto& lang = LanguageMgr::Instance();
  const char* keys[] = {"Level {0}",           "{0} Moves",        "Tap on the character to use the item!",
                        "Insufficient moves!", "Try again\n+5moves", "Try again\n+1ClearItem",
                        "Please wait, AD not ready", "No Ad Ready!"};
  for (const char* k : keys) {
    lang.curLang = 10;
    // A missing row would also return the key, so this check cannot show that the row exists; the
    // Find() below does.
    EXPECT_EQ(RefLanguage::GetValue(k), k);  // English is the key itself
    std::string cell(k);
    // Turns real line breaks back into the two characters stored in the table. The replacement
    // contains no line break, so searching from the start again comes to an end.
    for (size_t at = cell.find('\n'); at != std::string::npos; at = cell.find('\n')) cell.replace(at, 1, "\\n");
    auto* row = RefLanguage::cacheMap.Find(cell);
    ASSERT_TRUE(row) << k;
  }
  // Every row is translated into every language and keeps the key's placeholders.
  auto placeholders = [](const std::string& s) {
    // A multiset ignores order, since translations may move placeholders, but still notices one
    // that is lost or repeated.
    std::multiset<std::string> out;
    // Only braces around a single character count: {0} is collected, {10} is not.
    for (size_t at = s.find('{'); at != std::string::npos; at = s.find('{', at + 1))
      if (at + 2 < s.size() && s[at + 2] == '}') out.insert(s.substr(at, 3));
    return out;
  };
  for (const auto& [key, row] : RefLanguage::cacheMap)
    for (const auto& [code, name] : LanguageMgr::Codes()) {
      const std::string& cell = row->Column(code);
      EXPECT_FALSE(cell.empty()) << name << ": " << key;
      EXPECT_EQ(placeholders(cell), placeholders(key)) << name << ": " << key << " -> " << cell;
    }
  lang.curLang = 40;
  EXPECT_EQ(RefLanguage::GetValueParam("Level {0}", {"12"}), "第12关");
  lang.curLang = 15;
  EXPECT_EQ(RefLanguage::GetValue("Try again\n+5moves"), "Nochmal\n+5 Züge");
  lang.curLang = 22;
  EXPECT_EQ(RefLanguage::GetValueParam("Level {0}", {"3"}), "レベル3");
}

}  // namespace
