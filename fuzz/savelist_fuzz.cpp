// libFuzzer target: stored JSON lists and maps (see savelist_fuzz.h). Built and run by scripts/fuzz.sh.
#include "fuzz_main.h"
#include "savelist_fuzz.h"

HEXODUS_FUZZ_TARGET(FuzzSaveList)
