// libFuzzer target: the level-data file (see leveldata_fuzz.h). Built and run by scripts/fuzz.sh.
#include "fuzz_main.h"
#include "leveldata_fuzz.h"

HEXODUS_FUZZ_TARGET(FuzzLevelData)
