// libFuzzer target: --input scripts (see script_fuzz.h). Built and run by scripts/fuzz.sh.
#include "fuzz_main.h"
#include "script_fuzz.h"

HEXODUS_FUZZ_TARGET(FuzzScript)
