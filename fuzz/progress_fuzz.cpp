// libFuzzer target: progress files and codes (see progress_fuzz.h). Built and run by scripts/fuzz.sh.
#include "fuzz_main.h"
#include "progress_fuzz.h"

HEXODUS_FUZZ_TARGET(FuzzProgress)
