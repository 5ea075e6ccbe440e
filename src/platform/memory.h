// How the program's memory is shared between its threads.
#pragma once

namespace star290 {

// Has a large block that a thread frees go back to the system, rather than
// wait in the C library's pool of the thread that made it. A conversion's
// workers each fill a few large buffers (a file's stars, a Tycho-2 text) that
// the run's thread frees; kept in a pool a thread, such blocks would hold
// several times the memory the run uses. Call it once, before any thread
// starts. The Windows heap is one pool for all threads and hands blocks of a
// megabyte and more back to the system by itself, so there it changes
// nothing.
void give_large_blocks_back();

}  // namespace star290
