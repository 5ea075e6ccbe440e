#include "platform/memory.h"

// Any header of the C library tells whether it is glibc.
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace star290 {

void give_large_blocks_back() {
#if defined(__GLIBC__)
  // A threshold set once stays: blocks from 256 KiB on are mapped for
  // themselves and unmapped when freed. The C library's own threshold rises
  // to the largest block freed (up to 32 MiB), after which such blocks stay
  // in the arena of each thread that made one.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

}  // namespace star290
