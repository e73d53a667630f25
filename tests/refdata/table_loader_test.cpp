/*
 * Checks how table text becomes typed records: D2TableMgr splits the text into rows, each record
 * type reads its cells through the RefBase getters, and a RefStore keeps the records by key. The
 * tests begin with small tables written inline, go on to missing and shipped files and to loading
 * in a coroutine, and end with single cells and values. Bad input shows up as default values,
 * skipped rows and logged errors, so most tests compare the complete error list, in order. The
 * stores are static and are refilled by whichever load runs.
 */
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/resources.h"
#include "engine/routine.h"
#include "refdata/D2TableMgr.h"
#include "refdata/RefDataMgr.h"
#include "refdata/RefLanguage.h"
#include "refdata/RefShop.h"
#include "refdata/RefSign.h"
#include "refdata/RefTask.h"
#include "refdata_fixture.h"

namespace {

using TableLoader = RefdataTest;

// Names the table after the record type, as RefShop becomes "shop", because that short name
// appears in the log lines and row errors checked below.
template <class TKey, class T>
void Load(RefStore<TKey, T>& store, const std::string& text) {
  D2TableMgr::LoadByTable<TKey, T>(store, D2TableMgr::LoadTableByText(std::string(RefShortName(T::kRefName)), text));
}

TEST_F(TableLoader, ShopRowsByNameNumberAndUnknownEnum) {
  Load(RefShop::cacheMap,
       "people\nItemId\tUnLockType\tParam\tDesc\n"
       "1\tgold\t100\tx\n"
       "2\t2\t3\tneeds {0}\n"
       "3\tDiamond\t7\ty\n"
       "4\t\tabc\t\n"
       "5\t9\t1\tz\n");
  // Has to stop the test on failure: the loop below indexes the expected rows by position and
  // would run past them if more were loaded.
  ASSERT_EQ(RefShop::cacheMap.size(), 5u);
  struct Want {
    int id;
    UnLockType type;
    int param;
    const char* desc;
    int line;
  };
  // Lines start at 3, after the free line and the column names. An enumeration may be given by
  // name in any case ("gold") or by number ("2" is Task); an unknown one, "Diamond" or 9, becomes
  // None. The non-numeric "abc" becomes 0.
  const Want want[] = {{1, UnLockType::Gold, 100, "x", 3},
                       {2, UnLockType::Task, 3, "needs {0}", 4},
                       {3, UnLockType::None, 7, "y", 5},
                       {4, UnLockType::None, 0, "", 6},
                       {5, UnLockType::None, 1, "z", 7}};
  size_t i = 0;
  for (const auto& [key, rec] : RefShop::cacheMap) {
    const Want& w = want[i++];
    EXPECT_EQ(key, w.id);
    EXPECT_EQ(rec->ItemId, w.id);
    EXPECT_EQ(rec->UnLockType, w.type) << w.id;
    EXPECT_EQ(rec->Param, w.param) << w.id;
    EXPECT_EQ(rec->Desc, w.desc);
    EXPECT_EQ(rec->line, w.line);
  }
  // Only the two unknown enumeration values are reported. The empty type and the "abc" number in
  // row 4 take their defaults silently.
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "字段名UnLockType:填写错误 UnLockType枚举不存在Diamond这个值, 将返回一个默认值",
                          "字段名UnLockType:填写错误 UnLockType枚举不存在9这个值, 将返回一个默认值"}));
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Info, "LoadTable:<shop> end !!! cnt:5"));
  // The static pointer to the row being read must be cleared after a load, or it would outlast the
  // row.
  EXPECT_EQ(RefBase::lineValue, nullptr);
}

TEST_F(TableLoader, FailingRowsAreSkippedAndLoadingGoesOn) {
  // No UnLockType column: every row fails with the column error, the failure and the row line.
  Load(RefShop::cacheMap, "c\nItemId\tParam\n1\t5\n2\t6\n");
  // Nothing is stored although the item ids are readable: a missing enumeration column fails the
  // whole row, whereas other missing columns only give defaults.
  EXPECT_TRUE(RefShop::cacheMap.empty());
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "表\"RefShop\"：第3行第UnLockType列数据填写错误: ",
                          "Value cannot be null. (Parameter 'value')",
                          "shop表第3行解析错误 字段填写错误或是枚举不存在或是存在空行",
                          "表\"RefShop\"：第4行第UnLockType列数据填写错误: ",
                          "Value cannot be null. (Parameter 'value')",
                          "shop表第4行解析错误 字段填写错误或是枚举不存在或是存在空行"}));
  EXPECT_TRUE(logs.Contains("LoadTable:<shop> end !!! cnt:0"));

  // A string key column missing fails the row before any field is read; other rows load.
  logs.sink().Clear();
  Load(RefLanguage::cacheMap, "c\nCN\tDE\n好\tgut\n");
  EXPECT_TRUE(RefLanguage::cacheMap.empty());
  EXPECT_EQ(Errors(), (std::vector<std::string>{"The given key 'Key' was not present in the dictionary.",
                                                "language表第3行解析错误 字段填写错误或是枚举不存在或是存在空行"}));
}

TEST_F(TableLoader, LastRowWinsAndTheCounterCountsOnlyRowsThatReachIt) {
  // A skipped lone cell and a dropped duplicate are not counted, so the counter drifts from the
  // file: the row on file line 6 is reported as line 4.
  Load(RefTask::cacheMap,
       "c\nTaskId\tTaskType\tCondition\n"
       "1\tBestScore\t10\n"
       "9\n"
       "1\tSignInDay\t3\n"
       " 1\tGradeNum\tx\n");
  // Row 1 is counted as 3, the lone 9 and the second "1" are not counted, and " 1" gets 4. As text
  // " 1" differs from "1", so it is not dropped as a duplicate, but as a number it is the same
  // key.
  ASSERT_EQ(RefTask::cacheMap.size(), 1u);
  auto t = RefTask::GetRef(1);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->TaskType, TaskType::GradeNum);  // " 1" reached the loader as key 1 and replaced it
  // The unreadable "x" gives 0 and does not fail the row.
  EXPECT_EQ(t->Condition, 0);
  EXPECT_EQ(t->line, 4);
}

TEST_F(TableLoader, MissingShopFileLeavesTheStoreEmpty) {
  const auto dir = std::filesystem::path(HEXODUS_BIN_DIR) / "refdata_test_empty_root";
  // The folder exists but is empty, so the failure comes from the missing files and not from the
  // root.
  std::filesystem::create_directories(dir);
  e.Get<engine::Resources>().SetRoot(dir);
  RefDataMgr::Instance().InitBasic();
  EXPECT_TRUE(RefShop::cacheMap.empty());
  // A failed load must also bring the count back to 0, because coroutine loads wait until nothing
  // is pending.
  EXPECT_EQ(RefDataMgr::pendings(), 0);
  EXPECT_EQ(Errors(), (std::vector<std::string>{"Failed Load_RefData from refdata/shop",
                                                "Failed Load_RefData from refdata/language"}));
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Info, "LoadTable:<shop> start ..."));
  // The closing line appears after a failure too, with a count of 0.
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Info, "LoadTable:<shop> end !!! cnt:0"));
}

TEST_F(TableLoader, ShippedTablesLoadCleanly) {
  RefDataMgr::Instance().InitBasic();
  // InitBasic() loads only the shop and language tables, so the sign and task tables are loaded
  // here one by one.
  RefDataMgr::LoadGeneric<int32_t, RefSign>(RefSign::cacheMap);
  RefDataMgr::LoadGeneric<int32_t, RefTask>(RefTask::cacheMap);
  // InitBasic() has already loaded this table; loading it again into the filled store must not log
  // anything.
  RefDataMgr::LoadGeneric<std::string, RefLanguage>(RefLanguage::cacheMap);
  EXPECT_EQ(Errors(), std::vector<std::string>{});
  EXPECT_EQ(RefShop::cacheMap.size(), 8u);
  EXPECT_EQ(RefSign::cacheMap.size(), 7u);
  EXPECT_GE(RefTask::cacheMap.size(), 3u);
  EXPECT_GE(RefLanguage::cacheMap.size(), 8u);
  // The sign-in calendar runs 1..7 in order; every task a shop entry names exists.
  int day = 0;
  // Each key must be exactly one above the last, starting at 1, so a gap or a changed order fails.
  for (const auto& [key, rec] : RefSign::cacheMap) EXPECT_EQ(key, ++day);
  // Collected over the whole table, to show that it holds at least one entry of each unlock type.
  bool byNone = false, byGold = false, byTask = false;
  for (const auto& [key, rec] : RefShop::cacheMap) {
    byNone |= rec->UnLockType == UnLockType::None;
    byGold |= rec->UnLockType == UnLockType::Gold;
    if (rec->UnLockType == UnLockType::Task) {
      byTask = true;
      // For an entry unlocked by a task, Param is the task's id; a wrong id would leave the entry
      // pointing at no record.
      EXPECT_TRUE(RefTask::cacheMap.Contains(rec->Param)) << key;
    }
  }
  EXPECT_TRUE(byNone && byGold && byTask);
  EXPECT_TRUE(RefShop::cacheMap.Contains(0));  // the item in use on a first start
}

// An empty component, needed only as the owner that coroutines run on.
struct Host : engine::ComponentT<Host> {};

TEST_F(TableLoader, RoutineLoadsWaitForEveryPendingLoad) {
  auto host = engine::GameObject::Create("host")->AddComponent<Host>();
  RefDataMgr::pendings() = 1;  // another table still loading
  // A coroutine runs up to its first wait as soon as it is started, so the records are there
  // before any frame has run.
  auto load = engine::StartCoroutine(host.get(), RefDataMgr::Co_LoadGeneric<int32_t, RefSign>(RefSign::cacheMap));
  EXPECT_EQ(RefSign::cacheMap.size(), 7u);  // the table itself is read at once
  // The load has left the count as it found it; the remaining 1 is the pretended other table.
  EXPECT_EQ(RefDataMgr::pendings(), 1);
  e.RunFrames(3);
  EXPECT_TRUE(load.IsRunning());
  // The count is released by hand, since no real load stands behind it; the waiting routine sees
  // this in the next frame.
  RefDataMgr::pendings() = 0;
  e.RunFrames(1);
  EXPECT_FALSE(load.IsRunning());
  // Unlike the direct load, the coroutine version logs no start line, only the end line.
  EXPECT_FALSE(logs.Contains("LoadTable:<sign> start ..."));
  EXPECT_TRUE(logs.Contains("LoadTable:<sign> end !!! cnt:7"));

  // Init runs its (empty) list between its two lines.
  auto init = engine::StartCoroutine(host.get(), RefDataMgr::Instance().Init());
  // With nothing in its list, Init() finishes inside StartCoroutine, without needing a frame.
  EXPECT_FALSE(init.IsRunning());
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Info, "RefDataMgr Init Start!!!"));
  EXPECT_TRUE(logs.Contains(engine::LogLevel::Info, "RefDataMgr Init End!!!"));
}

TEST_F(TableLoader, GetRefMissesAreLogged) {
  // No table is loaded in this test, so even keys that the shipped tables contain are misses: the
  // result is empty and the key is logged.
  EXPECT_FALSE(RefSign::GetRef(1));
  EXPECT_FALSE(RefShop::GetRef(-4));
  EXPECT_FALSE(RefTask::GetRef(3));
  EXPECT_EQ(Errors(), (std::vector<std::string>{"error RefSign key:1", "error RefShop key:-4", "error RefTask key:3"}));
}

// A record with one column of every getter kind.
struct RefProbe : RefBase {
  static constexpr std::string_view kRefName = "RefProbe";
  static std::shared_ptr<RefProbe> Create() { return std::make_shared<RefProbe>(); }
  std::string_view RefName() const override { return kRefName; }
  std::string GetFirstKeyName() const override { return "I"; }
  // The starting values differ from the getters' defaults (0, false, empty text, Coin), so a field
  // a getter failed to write shows up in the checks.
  int32_t i = -1;
  float f = -1;
  bool b = true;
  std::string s = "unset";
  RewardType r = RewardType::Item;
  std::vector<int32_t> list;
  void LoadByLine(const RowMap& v, int line) override {
    // Must come first: the getters are given only a column name and depend on this call for the
    // row and for the line number in their errors.
    RefBase::LoadByLine(v, line);
    i = GetInt("I");
    f = GetFloat("F");
    b = GetBool("B");
    s = GetString("S");
    r = GetEnum<RewardType>("R");
    list = GetList<int32_t>("L");
  }
};

TEST_F(TableLoader, CellGettersDefaultAndReport) {
  struct Case {
    RowMap row;
    int32_t i;
    float f;
    bool b;
    std::string s;
    RewardType r;
    std::vector<int32_t> list;
    std::vector<std::string> errors;
  };
  // Which bad cells are reported depends on the type. "12x", "1,5" and the too large 99999999999
  // become 0 silently, while "yes" for a bool is logged. In "4;x;;+5" both x and the empty piece
  // become 0 and keep their places; x is logged, then the whole cell. The last row keeps its
  // enumeration because without that column the load would fail.
  const std::vector<Case> cases = {
      {{{"I", "-12"}, {"F", "2.5"}, {"B", "TRUE"}, {"S", "txt"}, {"R", "item"}, {"L", "1;2;3"}},
       -12, 2.5f, true, "txt", RewardType::Item, {1, 2, 3}, {}},
      {{{"I", ""}, {"F", ""}, {"B", ""}, {"S", ""}, {"R", ""}, {"L", ""}}, 0, 0, false, "", RewardType::Coin, {}, {}},
      {{{"I", "12x"}, {"F", "1,5"}, {"B", "yes"}, {"S", "a b"}, {"R", "1"}, {"L", "4;x;;+5"}},
       0, 0, false, "a b", RewardType::Item, {4, 0, 0, 5},
       {"表\"RefProbe\"：第9行第B列数据填写错误: yes",
        "ParseValue type:Int32, value:x, failed: Input string was not in a correct format.",
        "表\"RefProbe\"：第9行第L列数据填写错误: 4;x;;+5"}},
      {{{"I", "99999999999"}, {"F", "-1e3"}, {"B", "False"}, {"S", "s"}, {"R", "0"}, {"L", "7"}},
       0, -1000.0f, false, "s", RewardType::Coin, {7}, {}},
      // Every column absent but the enumeration: column errors and defaults.
      {{{"R", "Coin"}}, 0, 0, false, "", RewardType::Coin, {},
       {"表\"RefProbe\"：第9行第I列数据填写错误: ", "表\"RefProbe\"：第9行第F列数据填写错误: ",
        "表\"RefProbe\"：第9行第B列数据填写错误: ", "表\"RefProbe\"：第9行第S列数据填写错误: ",
        "表\"RefProbe\"：第9行第L列数据填写错误: "}},
  };
  for (size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    logs.sink().Clear();
    RefProbe p;
    p.LoadByLine(c.row, 9);
    // Called before the checks, which thereby also show that it leaves the fields already read
    // untouched.
    p.ClearData();
    EXPECT_EQ(p.i, c.i) << n;
    EXPECT_FLOAT_EQ(p.f, c.f) << n;
    EXPECT_EQ(p.b, c.b) << n;
    EXPECT_EQ(p.s, c.s) << n;
    EXPECT_EQ(p.r, c.r) << n;
    EXPECT_EQ(p.list, c.list) << n;
    EXPECT_EQ(Errors(), c.errors) << n;
  }
}

TEST_F(TableLoader, ParseValueAndTextLists) {
  // Empty text is a valid string value here, which differs from the "no value" result tested
  // further down.
  EXPECT_EQ(RefBase::ParseValue<std::string>(""), std::string());
  EXPECT_EQ(RefBase::ParseValue<std::string>("  a b "), std::string("a b"));
  EXPECT_EQ(RefBase::ParseValue<float>(" 0 "), 0.0f);
  EXPECT_EQ(RefBase::ParseValue<float>("0.25"), 0.25f);
  // Blanks are trimmed first, and the empty text that remains counts as 0 and not as an error.
  EXPECT_EQ(RefBase::ParseValue<int32_t>("   "), 0);
  EXPECT_EQ(RefBase::ParseValue<int64_t>("-9000000000"), -9000000000LL);
  // Compared with false on purpose: a failed parse gives no value, which EXPECT_FALSE would accept
  // as well.
  EXPECT_EQ(RefBase::ParseValue<bool>("fAlSe"), false);
  EXPECT_EQ(RefBase::ParseValue<TaskType>("bestscore"), TaskType::BestScore);
  EXPECT_EQ(RefDataMgr::ParseValue<int32_t>("+8"), 8);
  EXPECT_TRUE(Errors().empty());

  // These check for no value at all. A bool takes only the words true and false, so "1" fails and
  // is logged.
  EXPECT_FALSE(RefBase::ParseValue<bool>("1"));
  EXPECT_FALSE(RefBase::ParseValue<TaskType>("Flying"));
  EXPECT_FALSE(RefBase::ParseValue<std::vector<int>>("1"));  // not a simple type: none, silently
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "ParseValue type:Boolean, value:1, failed: String '1' was not recognized as a valid Boolean.",
                          "ParseValue type:TaskType, value:Flying, failed: Requested value 'Flying' was not found."}));

  logs.sink().Clear();
  // This form takes the text and its separator directly, while the cell getter above splits at
  // semicolons. Pieces are trimmed, so " 3" gives 3.
  EXPECT_EQ(RefBase::GetList<int32_t>("1|2| 3", "|"), (std::vector<int32_t>{1, 2, 3}));
  // Empty text gives an empty list but is logged here, whereas an empty cell read through the
  // column getter is silent.
  EXPECT_TRUE(RefBase::GetList<int32_t>("", "|").empty());
  // A bad piece becomes 0 so that later positions do not shift; the piece is logged first and then
  // the whole text.
  EXPECT_EQ(RefBase::GetList<float>("1.5,z", ","), (std::vector<float>{1.5f, 0.0f}));
  EXPECT_EQ(Errors(), (std::vector<std::string>{
                          "原字符串：为空", "ParseValue type:Single, value:z, failed: Input string was not in a correct format.",
                          "字符串转换失败,原字符串为1.5,z"}));
}

}  // namespace
