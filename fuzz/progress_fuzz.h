// One fuzz input as a progress file or pasted code (--import-progress, the settings window):
// read and checked; whatever is accepted must write back to the same code, and import into a
// store without trouble.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/prefs.h"
#include "fuzz_support.h"
#include "progression/ProgressTransfer.h"

inline int FuzzProgress(const uint8_t* data, size_t size) {
  auto reading = ProgressTransfer::Read(std::string(fuzz::Text(data, size)));
  FUZZ_CHECK(reading.ok != !reading.error.empty());
  if (!reading.ok) {
    FUZZ_CHECK(reading.progress.values.empty());
    return 0;
  }
  // An accepted code reads back the same after a round trip through a store.
  engine::MemoryPreferenceStore store;
  FUZZ_CHECK(ProgressTransfer::Import(store, reading.progress));
  auto again = ProgressTransfer::Read(ProgressTransfer::Code(ProgressTransfer::Collect(store)));
  FUZZ_CHECK(again.ok);
  FUZZ_CHECK(again.progress.values == reading.progress.values);
  return 0;
}
