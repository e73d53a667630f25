// libFuzzer target: picture files (see picture_fuzz.h). Built and run by scripts/fuzz.sh.
#include "fuzz_main.h"
#include "picture_fuzz.h"

HEXODUS_FUZZ_TARGET(FuzzPicture)
