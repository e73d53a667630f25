// libFuzzer glue for one entry point: the log is silenced for the whole run (some start-up code
// switches it back on, so it is switched off again before every input).
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/log.h"

#define HEXODUS_FUZZ_TARGET(entry)                                            \
  extern "C" int LLVMFuzzerInitialize(int*, char***) {                        \
    engine::Log::ClearSinks();                                                \
    engine::Log::SetEnabled(false);                                           \
    return 0;                                                                 \
  }                                                                           \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {   \
    engine::Log::SetEnabled(false);                                           \
    return entry(data, size);                                                 \
  }
