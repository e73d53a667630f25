// libFuzzer target: prefab files (see prefab_fuzz.h). Built and run by scripts/fuzz.sh.
#include "fuzz_main.h"
#include "prefab_fuzz.h"

HEXODUS_FUZZ_TARGET(FuzzPrefab)
