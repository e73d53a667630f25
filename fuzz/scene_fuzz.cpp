// libFuzzer target: scene files (see scene_fuzz.h). Built and run by scripts/fuzz.sh.
#include "fuzz_main.h"
#include "scene_fuzz.h"

HEXODUS_FUZZ_TARGET(FuzzScene)
