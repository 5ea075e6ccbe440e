#include "platform/memory.h"

// Any header of the C library tells whether it is glibc.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace star290 {

void give_large_blocks_back() {
#if defined(__GLIBC__)
  // A threshold set once stays: blocks from 1 MiB on are mapped for
  // themselves and unmapped when freed. The C library's own threshold rises
  // to the largest block freed (up to 32 MiB), after which such blocks stay
  // in the arena of each thread that made one: a full catalogue's run then
  // peaks at 520 MB. From 256 KiB on, the batches and stretches handed from
  // thread to thread were mapped too, and their pages faulted in and
  // unmapped, each unmapping interrupting every core, thousands of times a
  // pass: a sorted run took a fifth longer, for 10 MB less at its peak.
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
#endif
}

}  // namespace star290
