// libFuzzer target: reference tables through the parser and the typed loader of every record
// type (see table_fuzz.h). Built and run by scripts/fuzz.sh.
#include "fuzz_main.h"
#include "table_fuzz.h"

HEXODUS_FUZZ_TARGET(FuzzTable)
