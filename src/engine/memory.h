// The process's own memory, as the system sees it.
#pragma once

namespace engine {

// Once at start-up: large blocks (pictures, glyph runs, search tables) each get their own
// mapping, given back to the system when freed, and every thread allocates from one heap.
void TuneAllocator();

// Hands the free pages inside the heap back to the system. glibc keeps what was freed for
// reuse, so after a burst (a level's old objects, a finished search) the process would stay
// as big as the burst made it.
void ReturnFreeMemory();

}  // namespace engine
