#include "engine/memory.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace engine {

void TuneAllocator() {
#ifdef __GLIBC__
  // glibc raises its mmap threshold to the size of each large block freed, so pictures and
  // tables soon land in the heap, where a freed one stays with the process as a hole. A fixed
  // threshold keeps every block from 128 KiB up in a mapping of its own.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  // A thread's own arena keeps what its search freed for the next thread; the searches make
  // few allocations (their tables are large blocks), so sharing one heap costs nothing.
  mallopt(M_ARENA_MAX, 1);
#endif
}

void ReturnFreeMemory() {
#ifdef __GLIBC__
  malloc_trim(0);
#endif
}

}  // namespace engine
