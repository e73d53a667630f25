/*
 * Checks the message broadcast: who is called, in what order, and what happens when a handler
 * misbehaves. Handlers are registered per message type as a pair of object and method, and SendMsg
 * calls them in order of registration with the arguments as a positional payload. Several tests
 * share one trace vector between their listeners, so the order of calls can be compared as a list
 * of names. The table of handlers lives in one shared instance, which is why the fixture resets it
 * around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Send.h"
#include "engine/engine.h"

namespace {

// Counts its calls and, if given a trace, also writes its name there. The trace is borrowed and
// must outlive the listener's last call.
struct Listener {
  std::vector<std::string>* trace = nullptr;
  std::string name;
  int calls = 0;
  void OnMsg(const SendArgs&) {
    ++calls;
    if (trace) trace->push_back(name);
  }
};

class SendTest : public ::testing::Test {
 protected:
  void SetUp() override { engine::ResetRegistry::ResetAll(); }
  // Tests leave handlers registered that point at their local objects, which are gone by now. The
  // reset keeps a later send from calling them.
  void TearDown() override { engine::ResetRegistry::ResetAll(); }
  engine::Engine e;
};

TEST_F(SendTest, RegistrationIsByObjectAndMethod) {
  Listener a, b;
  Send::SendMsg(SendType::GoldChange, {1, 2});  // nobody ever registered: silently dropped
  Send::RegisterMsg(SendType::GoldChange, BroadcastCallBack::Of(&a, &Listener::OnMsg));
  // Registering the same object and method twice adds nothing: a is called once by the send below.
  // The same method on b is a separate entry.
  Send::RegisterMsg(SendType::GoldChange, BroadcastCallBack::Of(&a, &Listener::OnMsg));
  Send::RegisterMsg(SendType::GoldChange, BroadcastCallBack::Of(&b, &Listener::OnMsg));
  Send::SendMsg(SendType::GoldChange, {1, 2});
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 1);

  // A freshly made handler for the same object and method unregisters the registered one.
  Send::UnregisterMsg(SendType::GoldChange, BroadcastCallBack::Of(&a, &Listener::OnMsg));
  Send::UnregisterMsg(SendType::ScoreChange, BroadcastCallBack::Of(&a, &Listener::OnMsg));  // no list: no-op
  Send::SendMsg(SendType::GoldChange, {1, 2});
  EXPECT_EQ(a.calls, 1);
  EXPECT_EQ(b.calls, 2);

  // The emptied list stays and delivers to nobody.
  Send::UnregisterMsg(SendType::GoldChange, BroadcastCallBack::Of(&b, &Listener::OnMsg));
  Send::SendMsg(SendType::GoldChange);
  EXPECT_EQ(b.calls, 2);
  // The key remains after its last handler has left, so a present key does not mean that anybody
  // listens.
  EXPECT_EQ(Send::Instance().broadcastTable.count(SendType::GoldChange), 1u);
}

// Handlers that change the list while being called: the change counts from the next send.
struct SelfRemover {
  std::vector<std::string>* trace;
  Listener* late;
  void OnLeave(const SendArgs&) {
    trace->push_back("leaver");
    // Called in the middle of a delivery, this removes the very entry being run, and the next line
    // appends another. Both would upset a loop over the live list.
    Send::UnregisterMsg(SendType::LevelStart, BroadcastCallBack::Of(this, &SelfRemover::OnLeave));
    Send::RegisterMsg(SendType::LevelStart, BroadcastCallBack::Of(late, &Listener::OnMsg));
  }
};

TEST_F(SendTest, DeliveryRunsOnACopyOfTheList) {
  std::vector<std::string> trace;
  Listener after{&trace, "after"}, late{&trace, "late"};
  SelfRemover leaver{&trace, &late};
  Send::RegisterMsg(SendType::LevelStart, BroadcastCallBack::Of(&leaver, &SelfRemover::OnLeave));
  Send::RegisterMsg(SendType::LevelStart, BroadcastCallBack::Of(&after, &Listener::OnMsg));
  Send::SendMsg(SendType::LevelStart);
  // The first send still reaches "after", although the entry before it left, and does not reach
  // "late", which joined during the delivery.
  EXPECT_EQ(trace, (std::vector<std::string>{"leaver", "after"}));
  trace.clear();
  Send::SendMsg(SendType::LevelStart);
  // The second send sees the changed list: the leaver is gone and "late" stands at the end.
  EXPECT_EQ(trace, (std::vector<std::string>{"after", "late"}));
}

// A handler may send further messages; they are delivered completely first.
struct Relay {
  std::vector<std::string>* trace;
  void OnOuter(const SendArgs&) {
    trace->push_back("relay");
    // Runs inside the outer delivery, so SendMsg has to cope with being entered again before it
    // has returned.
    Send::SendMsg(SendType::MoveCountChange);
  }
};

TEST_F(SendTest, NestedSendIsDeliveredBeforeTheOuterContinues) {
  std::vector<std::string> trace;
  Relay relay{&trace};
  Listener inner{&trace, "inner"}, second{&trace, "second"};
  Send::RegisterMsg(SendType::LevelStart, BroadcastCallBack::Of(&relay, &Relay::OnOuter));
  Send::RegisterMsg(SendType::LevelStart, BroadcastCallBack::Of(&second, &Listener::OnMsg));
  Send::RegisterMsg(SendType::MoveCountChange, BroadcastCallBack::Of(&inner, &Listener::OnMsg));
  Send::SendMsg(SendType::LevelStart);
  // "inner" comes before "second": messages are not queued, and a nested send finishes before the
  // outer list goes on.
  EXPECT_EQ(trace, (std::vector<std::string>{"relay", "inner", "second"}));
}

enum class Shade { Dark = 0, Light = 1 };

// Each handler reads one position as one type, and the tests choose payloads that fit it or do
// not.
struct Reader {
  int gold = -1;
  Shade shade = Shade::Dark;
  void OnGold(const SendArgs& a) { gold = a.Get<int>(1); }
  void OnShade(const SendArgs& a) { shade = a.Get<Shade>(0); }
  void OnWrong(const SendArgs& a) { (void)a.Get<bool>(0); }
};

TEST_F(SendTest, PayloadIsReadByPositionAndBadReadsStopTheDelivery) {
  Reader r;
  Send::RegisterMsg(SendType::GoldChange, BroadcastCallBack::Of(&r, &Reader::OnGold));
  // OnGold reads position 1, so 25 arrives and the 5 at position 0 is ignored.
  Send::SendMsg(SendType::GoldChange, {5, 25});
  EXPECT_EQ(r.gold, 25);
  Send::RegisterMsg(SendType::TaskValueChange, BroadcastCallBack::Of(&r, &Reader::OnShade));
  Send::SendMsg(SendType::TaskValueChange, {Shade::Light});
  EXPECT_EQ(r.shade, Shade::Light);

  // Past the end, or the wrong type: the handler fails and the ones after it are not called.
  Listener after;
  Send::RegisterMsg(SendType::GoldChange, BroadcastCallBack::Of(&after, &Listener::OnMsg));
  // The payload holds only position 0. The error leaves SendMsg and reaches the sender, and
  // "after", registered behind the reader, gets no call.
  EXPECT_THROW(Send::SendMsg(SendType::GoldChange, {5}), SendPayloadError);
  EXPECT_EQ(after.calls, 0);
  Send::RegisterMsg(SendType::SetClickStatus, BroadcastCallBack::Of(&r, &Reader::OnWrong));
  // An int is not accepted as a bool, not even 1.
  EXPECT_THROW(Send::SendMsg(SendType::SetClickStatus, {1}), SendPayloadError);
  // Numbers are less strict between floating types: the double 0.5 can be read as float. A value
  // wrapped by Any must still be asked for by its own type, so the string refuses to be an int.
  SendArgs any{SendValue::Any(std::string("x")), 0.5};
  EXPECT_FLOAT_EQ(any.Get<float>(1), 0.5f);
  EXPECT_THROW(any.Get<int>(0), SendPayloadError);
}

TEST(SendTypeNames, EnumeratorNamesAndUnknownValues) {
  EXPECT_EQ(ToString(SendType::TimeUpdate), "TimeUpdate");
  EXPECT_EQ(ToString(SendType::SignChane), "SignChane");
  EXPECT_EQ(ToString(SendType::ShowRate), "ShowRate");
  // A value without an enumerator is shown as its number.
  EXPECT_EQ(ToString(static_cast<SendType>(0)), "0");
}

}  // namespace
