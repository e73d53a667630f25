#include <string>
#include <vector>

#include "refdata/D2TableMgr.h"
#include "refdata/RefShop.h"
#include "refdata_fixture.h"
#include "support/fault_watch.h"

namespace {

struct ParseCase {
  const char* name;
  std::string text;
  // Expected rows: first cell (untrimmed) and the row's values by column, as "Col=value" pairs.
  std::vector<std::pair<std::string, std::vector<std::string>>> rows;
  // Full message texts in logging order; an empty list means the parse must log nothing.
  std::vector<std::string> errors;
};

// Keeps the map's own iteration order, which the expectations meet by listing columns
// alphabetically: Desc comes before ItemId although the header has it last.
std::vector<std::string> RowText(const RowMap& row) {
  std::vector<std::string> out;
  for (const auto& [col, v] : row) out.push_back(col + "=" + v);
  return out;
}

using TableParser = RefdataTest;

TEST_F(TableParser, LinesHeaderRowsAndMessages) {
  testsupport::ExpectError("这是一个空行,表:t ");
  testsupport::ExpectError("An item with the same key has already been added. t");
  testsupport::ExpectError("ParseTable fieldCnt null(fieldLine: 2)");
  const std::string H = "c\nItemId\tUnLockType\tParam\tDesc\n";
  const std::vector<ParseCase> cases = {
      {"only line feeds", "\n\n\n", {}, {}},
      {"empty text", "", {}, {}},
      {"one row",
       H + "1\tGold\t100\tx",
       {{"1", {"Desc=x", "ItemId=1", "Param=100", "UnLockType=Gold"}}},
       {}},
      {"carriage returns and blanks are trimmed from cells, not from the key",
       "c\r\nItemId \t UnLockType\r\n 7 \t Task \r\n",
       {{" 7 ", {"ItemId=7", "UnLockType=Task"}}},
       {}},
      {"short row gets empty cells, long row is cut",
       H + "2\tNone\n3\tGold\t5\td\textra",
       {{"2", {"Desc=", "ItemId=2", "Param=", "UnLockType=None"}},
        {"3", {"Desc=d", "ItemId=3", "Param=5", "UnLockType=Gold"}}},
       {}},
      {"a lone cell under a wider header is skipped",
       H + "5\n6\tNone\t0\tok",
       {{"6", {"Desc=ok", "ItemId=6", "Param=0", "UnLockType=None"}}},
       {"这是一个空行,表:t , 行:3"}},
      {"a spaces-only line keeps its number, a run of line feeds does not",
       H + "   \n\n\n5",
       {},
       {"这是一个空行,表:t , 行:4"}},
      {"an empty piece before the header is not counted",
       "c\n\nItemId\tParam\n5",
       {},
       {"这是一个空行,表:t , 行:3"}},
      {"duplicate first cell keeps the first row",
       H + "1\tGold\t1\ta\n1\tTask\t2\tb",
       {{"1", {"Desc=a", "ItemId=1", "Param=1", "UnLockType=Gold"}}},
       {"An item with the same key has already been added. t : 键:1 , 行:4"}},
      {"keys differing in blanks both pass the parser",
       H + "1\tGold\t1\ta\n1 \tTask\t2\tb",
       {{"1", {"Desc=a", "ItemId=1", "Param=1", "UnLockType=Gold"}},
        {"1 ", {"Desc=b", "ItemId=1", "Param=2", "UnLockType=Task"}}},
       {}},
      {"a later column of the same name wins", "c\nA\tB\tA\nk\t1\t2", {{"k", {"A=2", "B=1"}}}, {}},
      {"one-column header takes one-cell rows", "c\nKey\nhello\r\n", {{"hello\r", {"Key=hello"}}}, {}},
      {"data before any header stops the parse",
       "c\n  \t \n1\tGold",
       {},
       {"ParseTable fieldCnt null(fieldLine: 2), name: t"}},
  };
  for (const auto& c : cases) {
    // Without this, messages from earlier cases would still be in the log when this one is
    // compared.
    logs.sink().Clear();
    RawTable t = D2TableMgr::LoadTableByText("t", c.text);
    // The sizes must agree before rows are read by index below; a failure here ends the whole
    // test, not just this case.
    ASSERT_EQ(t.size(), c.rows.size()) << c.name;
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(t.at(i).first, c.rows[i].first) << c.name;
      EXPECT_EQ(RowText(t.at(i).second), c.rows[i].second) << c.name;
    }
    EXPECT_EQ(Errors(), c.errors) << c.name;
  }
}

TEST_F(TableParser, OtherHeaderAndContentLines) {
  testsupport::ExpectError("ParseTable fieldCnt null(fieldLine: 5)");
  // Header on line 1, data from line 2; a header line after the data start still counts.
  RawTable t = D2TableMgr::LoadTableByText("t", "Id\tV\n1\ta\n2\tb", 1, 2);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t.at(1).second.at("V"), "b");
  // No header at the named line: the first data row stops the parse with what was gathered.
  t = D2TableMgr::LoadTableByText("t", "c\nId\tV\n1\ta", 5, 2);
  EXPECT_TRUE(t.empty());
  EXPECT_EQ(Errors(), std::vector<std::string>{"ParseTable fieldCnt null(fieldLine: 5), name: t"});
}

TEST_F(TableParser, NoResourceGivesAnEmptyTableAndAResourceNamesIt) {
  testsupport::ExpectError("这是一个空行,表:shop , 行:3");
  EXPECT_TRUE(D2TableMgr::LoadTable(nullptr).empty());
  auto asset = std::make_shared<engine::TextAsset>(engine::TextAsset{"shop", "c\nItemId\tParam\n7"});
  EXPECT_TRUE(D2TableMgr::LoadTable(asset).empty());
  EXPECT_EQ(Errors(), std::vector<std::string>{"这是一个空行,表:shop , 行:3"});
}

TEST_F(TableParser, TrimTakesUnicodeSpacesButKeepsOtherText) {
  using refdata_text::Trim;
  // In UTF-8, C2 A0 is the no-break space and E3 80 80 the ideographic space; both go from the
  // ends, while the blank inside the text stays.
  EXPECT_EQ(Trim("\xC2\xA0 \t\r\nab c\xE3\x80\x80\r"), "ab c");
  EXPECT_EQ(Trim("\xE4\xB8\xAD"), "\xE4\xB8\xAD");  // a CJK character is not a space
  EXPECT_EQ(Trim(" \xC2\xA0 "), "");
}

}  // namespace
