// libFuzzer target: --input scripts (see script_fuzz.h). Built and run by scripts/fuzz.sh.
#include "fuzz_main.h"
#include "script_fuzz.h"

namespace {
// Scripts whose waits alone outrun the frame budget are legal but would only cost a boot each;
// -1 keeps them out of the corpus.
int FuzzScriptInBudget(const uint8_t* data, size_t size) {
  if (fuzz::ScriptFrames(fuzz::Text(data, size)) > fuzz::ScriptGame::kFrameBudget) return -1;
  return FuzzScript(data, size);
}
}  // namespace

HEXODUS_FUZZ_TARGET(FuzzScriptInBudget)
