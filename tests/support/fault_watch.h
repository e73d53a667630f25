// The suite's watch for faults the engine swallows: every error line and every caught exception
// ("Exception in ...") logged while a test runs fails that test when it ends, unless the test
// declared it. The watch is installed for every test by the shared test main, so tests that
// never boot a game are covered too.
//
//   testsupport::ExpectError("Preference store");   // this test provokes that error on purpose
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// Declares that lines containing `text` are expected in the running test; each may occur any
// number of times. A declaration lasts until the test ends.
void ExpectError(std::string_view text);

// Declares that the running test feeds damaged input on purpose and expects error lines of any
// text (fuzz inputs); a caught exception ("Exception in ...") still fails it.
void ExpectErrorLines();

// True when a line of the executable's output is a caught exception. (Its error lines are often
// what a test of damaged input provokes; in-process tests watch those too.)
bool IsFaultLine(std::string_view line);

// The lines of a run's output (stderr of the executable) that are faults and not declared by
// the running test, each once in order.
std::vector<std::string> UndeclaredFaults(std::string_view output);

// Scoped switch for tests that dereference a dead object on purpose: in debug builds that
// asserts otherwise.
class AllowDeadReferences {
 public:
  AllowDeadReferences();
  ~AllowDeadReferences();
  AllowDeadReferences(const AllowDeadReferences&) = delete;
  AllowDeadReferences& operator=(const AllowDeadReferences&) = delete;

 private:
  bool previous_;
};

}  // namespace testsupport
