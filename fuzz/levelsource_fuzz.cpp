// libFuzzer target: designers' level sources (see levelsource_fuzz.h). Built and run by scripts/fuzz.sh.
#include "fuzz_main.h"
#include "levelsource_fuzz.h"

HEXODUS_FUZZ_TARGET(FuzzLevelSource)
