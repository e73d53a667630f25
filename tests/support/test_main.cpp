// The main of every test executable: GoogleTest plus the fault watch (see fault_watch.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "engine/log.h"
#include "engine/object.h"
#include "support/fault_watch.h"

namespace testsupport {

namespace {

// Collects suspicious log lines for the running test along with that test's declarations. The
// mutex guards all four fields, and the listener and the free functions below take it before
// touching them.
struct Watch : engine::LogSink {
  std::mutex mu;
  std::vector<std::string> expected;
  bool anyErrorLine = false;
  std::vector<std::string> seen;
  void Write(const engine::LogLine& line) override {
    // An exception line counts at whatever level it was logged; other lines only at error level.
    if (line.level != engine::LogLevel::Error && line.text.find("Exception in") == std::string::npos) return;
    std::lock_guard<std::mutex> g(mu);
    seen.push_back(line.text);
  }
  // Takes no lock itself: callers already hold the mutex, which is not recursive.
  bool Declared(std::string_view text) {
    // The blanket permission stops short of exceptions, which still need a matching text below.
    if (anyErrorLine && text.find("Exception in") == std::string_view::npos) return true;
    for (auto& e : expected)
      if (text.find(e) != std::string_view::npos) return true;
    return false;
  }
};

Watch& TheWatch() {
  static auto* w = new Watch;  // outlives static destructors that may still log
  return *w;
}

class Listener : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    auto& w = TheWatch();
    std::lock_guard<std::mutex> g(w.mu);
    // Drops whatever was logged or declared between tests, so it cannot count against this one.
    w.expected.clear();
    w.anyErrorLine = false;
    w.seen.clear();
  }
  // Runs before the result printer's (listeners end in reverse order), so a failure added
  // here is reported with the test.
  void OnTestEnd(const testing::TestInfo&) override {
    auto& w = TheWatch();
    std::vector<std::string> faults;
    {
      // Faults are copied out under the lock and reported after it is released, so the lock is not
      // held while GoogleTest runs its failure handling.
      std::lock_guard<std::mutex> g(w.mu);
      for (auto& s : w.seen)
        if (!w.Declared(s)) faults.push_back(s);
      w.seen.clear();
      w.expected.clear();
      w.anyErrorLine = false;
    }
    for (auto& f : faults) ADD_FAILURE() << "undeclared error logged: " << f;
  }
};

}  // namespace

void ExpectError(std::string_view text) {
  auto& w = TheWatch();
  std::lock_guard<std::mutex> g(w.mu);
  w.expected.emplace_back(text);
}

void ExpectErrorLines() {
  auto& w = TheWatch();
  std::lock_guard<std::mutex> g(w.mu);
  w.anyErrorLine = true;
}

bool IsFaultLine(std::string_view line) { return line.find("Exception in") != std::string_view::npos; }

// Must run while the test is still active, since its declarations are cleared when the test ends.
std::vector<std::string> UndeclaredFaults(std::string_view output) {
  std::vector<std::string> out;
  auto& w = TheWatch();
  std::lock_guard<std::mutex> g(w.mu);
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    // Keeps a last line that has no newline: "a\nb" yields "a" and then "b".
    if (end == std::string_view::npos) end = output.size();
    std::string_view line = output.substr(at, end - at);
    at = end + 1;
    if (!IsFaultLine(line) || w.Declared(line)) continue;
    if (std::find(out.begin(), out.end(), line) == out.end()) out.emplace_back(line);
  }
  return out;
}

// Remembers the earlier setting, so nested scopes unwind correctly.
AllowDeadReferences::AllowDeadReferences() : previous_(engine::SetDeadReferenceAsserts(false)) {}
AllowDeadReferences::~AllowDeadReferences() { engine::SetDeadReferenceAsserts(previous_); }

}  // namespace testsupport

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // The empty deleter keeps the shared pointer from freeing the watch, which lives until the
  // process ends.
  engine::Log::SetWatcher(std::shared_ptr<engine::LogSink>(&testsupport::TheWatch(), [](engine::LogSink*) {}));
  // GoogleTest takes ownership of the listener.
  testing::UnitTest::GetInstance()->listeners().Append(new testsupport::Listener);
  return RUN_ALL_TESTS();
}
