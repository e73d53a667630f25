// libFuzzer target: the SDK settings file (see settings_fuzz.h). Built and run by scripts/fuzz.sh.
#include "fuzz_main.h"
#include "settings_fuzz.h"

HEXODUS_FUZZ_TARGET(FuzzSettings)
