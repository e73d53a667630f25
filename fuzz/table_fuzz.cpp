// libFuzzer target for the reference-table parser and loader. Build the refdata, core and
// engine libraries with clang and -fsanitize=fuzzer-no-link,address,undefined, then:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Isrc fuzz/table_fuzz.cpp \
//     libhexodus_refdata.a libhexodus_core.a libhexodus_engine.a -lfmt -lsqlite3 -o table_fuzz
//   ./table_fuzz -max_len=4096 <a copy of fuzz/table_corpus>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/log.h"
#include "table_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::Log::SetEnabled(false);
    return true;
  }();
  (void)quiet;
  RunTableFuzzInput(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
