/*
 * Checks the sign-in calendar: which day can be claimed, what a claim stores and pays, and how
 * rows and stored dates behave. SignMgr compares the local date with the stored date of the last
 * claim and uses the stored count of claims to pick the one row that may be due. A claim raises
 * the count, stores today's date, pays gold and broadcasts the change. Time comes from a fixed
 * clock that the tests move, so the manager has to recompute before its states are read. The last
 * test covers the date text on its own.
 */
#include "core/LocalSave.h"
#include "progression/CurrencyMgr.h"
#include "progression/DateText.h"
#include "engine/ui.h"
#include "engine/ui_events.h"
#include "ui/screens/SignItemView.h"
#include "progression/SignMgr.h"
#include "progression_fixture.h"
#include "refdata/RefSign.h"
#include "support/fault_watch.h"

namespace {

using engine::FixedWallClock;

class SignIn : public ProgressionTest {
 protected:
  void SetUp() override {
    ProgressionTest::SetUp();
    // 03:00 UTC on 21 December is 22:00 on the 20th five hours west: the local date counts.
    clock = std::make_shared<FixedWallClock>(FixedWallClock::FromDate(2024, 12, 21, 3), -5 * 3600);
    // Installed before SignMgr Init, so the first interval is worked out from the fixed date and
    // not from the real one.
    e.SetClock(clock);
    LoadTable(RefSign::cacheMap, "Day\tRewardType\tRewardNum",
              "1\tCoin\t50\n2\tItem\t7\n3\tCoin\t80\n4\tCoin\t100\n");
    CurrencyMgr::Instance().Init();
    SignMgr::Instance().Init();
  }
  // Writes one letter per row in list order: C for claimable, S for signed, L for the rest. It
  // reads the states as last computed, so after moving the clock call HasCanSign or RefreshList
  // first.
  static std::string States() {
    std::string s;
    for (auto& info : SignMgr::Instance().signInfoList)
      s += info->signState == SignState::CanSign ? 'C' : info->signState == SignState::Signed ? 'S' : 'L';
    return s;
  }
  // Widens to 64 bits before multiplying, so a large count cannot overflow int. A negative count
  // turns the clock back.
  void NextDays(int n) { clock->Advance(int64_t(n) * 86400); }
  // Shared with the engine, so advancing it here moves the time the manager sees.
  std::shared_ptr<FixedWallClock> clock;
};

TEST_F(SignIn, FirstStartClaimSameDayAndLaterDays) {
  auto& mgr = SignMgr::Instance();
  EXPECT_EQ(mgr.dayInterval, 1);  // no stored claim counts as yesterday
  EXPECT_EQ(States(), "CLLL");
  EXPECT_TRUE(mgr.HasCanSign());

  Bus bus({SendType::TaskValueChange, SendType::SignDayChange, SendType::GoldChange});
  mgr.TrySign(2);  // not due: ignored silently
  mgr.TrySign(1);
  // Pins the order of one claim: the count and day changes are announced before the gold is paid.
  EXPECT_EQ(bus.messages,
            (std::vector<std::string>{"TaskValueChange[1]", "SignDayChange[1]", "GoldChange[50,50]"}));
  EXPECT_EQ(LocalSave::GetInt("SignInDay"), 1);
  // The stored date is the local day at midnight, the 20th, although it is already the 21st in
  // UTC.
  EXPECT_EQ(LocalSave::GetString("LastSignedTime"), "12/20/2024 12:00:00 AM");
  EXPECT_EQ(mgr.dayInterval, 0);
  EXPECT_EQ(States(), "SLLL");

  // Same day: nothing more to claim.
  bus.Clear();
  mgr.TrySign(1);
  mgr.TrySign(2);
  EXPECT_FALSE(mgr.HasCanSign());
  EXPECT_TRUE(bus.messages.empty());

  // Next day: the next row, and an Item reward still pays gold.
  NextDays(1);
  // HasCanSign recomputes from the clock, which is why States is right on the next line without a
  // call to RefreshList.
  EXPECT_TRUE(mgr.HasCanSign());
  EXPECT_EQ(States(), "SCLL");
  mgr.TrySign(2);
  // 50 from day 1 plus 7 from the Item row.
  EXPECT_EQ(CurrencyMgr::Instance().Gold(), 57);
  EXPECT_EQ(LocalSave::GetString("LastSignedTime"), "12/21/2024 12:00:00 AM");

  // A week away: exactly the next day, once.
  NextDays(7);
  mgr.RefreshList();
  // From the claim on the 21st to the 28th is 7 days, yet one row opens, not seven.
  EXPECT_EQ(mgr.dayInterval, 7);
  EXPECT_EQ(States(), "SSCL");
  mgr.TrySign(3);
  // Claiming day 3 brought the interval back to 0, so day 4 is ignored; the total is 57 + 80 =
  // 137.
  mgr.TrySign(4);
  EXPECT_EQ(States(), "SSSL");
  EXPECT_EQ(CurrencyMgr::Instance().Gold(), 137);

  // Clock set back before the last claim: locked until the date passes it again.
  NextDays(-3);
  EXPECT_FALSE(mgr.HasCanSign());
  // The last claim was on the 28th and the clock now shows the 25th. A negative interval locks the
  // calendar just as 0 does.
  EXPECT_EQ(mgr.dayInterval, -3);
  // Four days on is the 29th, one day after the last claim, so the next row opens.
  NextDays(4);
  EXPECT_TRUE(mgr.HasCanSign());

  // A restart keeps the count and the date.
  Restart();
  // The restart dropped the table, so it is loaded again before Init builds the list from it. The
  // stored count of 3 then makes day 4 the one that is due.
  LoadTable(RefSign::cacheMap, "Day\tRewardType\tRewardNum", "1\tCoin\t50\n2\tItem\t7\n3\tCoin\t80\n4\tCoin\t100\n");
  SignMgr::Instance().Init();
  EXPECT_EQ(States(), "SSSC");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(SignIn, MissingDayAndUnreadableStoredDate) {
  testsupport::ExpectError("signInfo is null:9");
  // Only part of the message is given here; the exact text, with the damaged value quoted, is
  // compared below.
  testsupport::ExpectError("LastSignedTime is not a date");
  // A day without a row is an error and is logged, unlike a day that exists but is not due.
  SignMgr::Instance().TrySign(9);
  EXPECT_EQ(Errors(), std::vector<std::string>{"signInfo is null:9"});

  // A damaged date must neither lock the calendar for good nor crash: it counts as yesterday.
  logs.sink().Clear();
  LocalSave::SetString("LastSignedTime", "31/31/2024 noon");
  LocalSave::SetInt("SignInDay", 1);
  // The values were written after Init, so this also shows that the check reads the stored date
  // and count again.
  EXPECT_TRUE(SignMgr::Instance().HasCanSign());
  EXPECT_EQ(States(), "SCLL");
  EXPECT_EQ(Errors(), std::vector<std::string>{"LastSignedTime is not a date: \"31/31/2024 noon\", taken as yesterday"});
  SignMgr::Instance().TrySign(2);
  // The claim overwrites the damaged text with a readable date, so the fallback to yesterday
  // cannot grant a second claim today.
  EXPECT_EQ(LocalSave::GetString("LastSignedTime"), "12/20/2024 12:00:00 AM");
  EXPECT_FALSE(SignMgr::Instance().HasCanSign());
}

TEST_F(SignIn, RowViewShowsTheStateAndClaims) {
  auto row = engine::GameObject::Create("dayPrefab");
  auto child = [&](const char* name) { return engine::GameObject::Create(name, &row->transform()); };
  auto get = child("btnCanGet")->AddComponent<engine::Button>();
  auto lock = child("btnLock")->AddComponent<engine::Button>();
  auto mark = child("imgGet")->AddComponent<engine::Image>();
  auto day = child("txtDay")->AddComponent<engine::Text>();
  auto reward = child("txtReward")->AddComponent<engine::Text>();
  // Starts hidden, so that SetData is seen to show the row.
  row->SetActive(false);

  // Lists the visible parts in a fixed order. "get " and "lock " keep their trailing blank, so the
  // expected strings below carry it too.
  auto shown = [&] {
    return std::string(get->gameObject()->activeSelf() ? "get " : "") + (lock->gameObject()->activeSelf() ? "lock " : "") +
           (mark->gameObject()->activeSelf() ? "mark" : "");
  };
  {
    SignItemView first(row);
    first.SetData(SignMgr::Instance().GetSignInfo(1));
    EXPECT_TRUE(row->activeSelf());
    EXPECT_EQ(shown(), "get ");
    EXPECT_EQ(day->text(), "Day 1");
    EXPECT_EQ(reward->text(), "50");
    // The row switches to the mark by itself after the claim, with no second SetData.
    get->onClick.Invoke();
    EXPECT_EQ(shown(), "mark");
    EXPECT_EQ(CurrencyMgr::Instance().Gold(), 50);
    lock->onClick.Invoke();  // does nothing

    first.SetData(SignMgr::Instance().GetSignInfo(2));
    EXPECT_EQ(shown(), "lock ");
    EXPECT_EQ(day->text(), "Day 2");
    // Invoke bypasses visibility, so the refusal has to come from the day not being due.
    get->onClick.Invoke();  // a hidden button tapped anyway: not due, nothing happens
    EXPECT_EQ(CurrencyMgr::Instance().Gold(), 50);
    first.ClearData();
    EXPECT_FALSE(row->activeSelf());
  }
  // The view is gone; its buttons no longer call it.
  EXPECT_EQ(get->onClick.listenerCount(), 0);
  // A row without its children does nothing at all.
  auto bare = engine::GameObject::Create("bare");
  // Built on an object with no children, the view must accept data and a click without failing or
  // logging.
  SignItemView empty(bare);
  empty.SetData(SignMgr::Instance().GetSignInfo(2));
  empty.OnGetClick();
  EXPECT_TRUE(Errors().empty());
}

TEST(DateText, GeneralFormatRoundTripAndParsing) {
  using namespace date_text;
  const int64_t d = DaysFromCivil(2024, 12, 20);
  EXPECT_EQ(FormatGeneral(d), "12/20/2024 12:00:00 AM");
  EXPECT_EQ(FormatGeneral(DaysFromCivil(2025, 1, 2)), "1/2/2025 12:00:00 AM");
  // 2000 is a leap year because it divides by 400, so the 29th of February must survive the round
  // trip.
  EXPECT_EQ(ParseGeneral(FormatGeneral(DaysFromCivil(2000, 2, 29))), DaysFromCivil(2000, 2, 29));
  struct Case {
    const char* text;
    // The day number alone: any valid time of day gives the same value, and nullopt marks text
    // that must be refused. An invalid time spoils a good date, as with hour 13 next to PM or hour
    // 24, and dashes are accepted with the year first but not with the month first.
    std::optional<int64_t> want;
  } cases[] = {
      {"12/20/2024 12:00:00 AM", d},
      {"12/20/2024 11:59:59 pm", d},
      {"12/20/2024", d},
      {"12/20/2024 23:10", d},
      {" 2024-12-20 ", d},
      {"2024-12-20T08:00:00", d},
      {"2/29/2023", std::nullopt},
      {"13/1/2024", std::nullopt},
      {"12/20/2024 13:00:00 PM", std::nullopt},
      {"12/20/2024 24:00", std::nullopt},
      {"12/20/2024 noon", std::nullopt},
      {"12-20-2024", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseGeneral(c.text), c.want) << c.text;
}

}  // namespace
