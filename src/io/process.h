// This process and others, as far as the files they leave behind need: a
// temporary folder named after the process that made it can be taken away
// once that process is gone. And the cores this process may run on.
#pragma once

namespace star290 {

// The id of this process.
long process_id();

// Whether process `pid` may still be running: true unless it surely is not
// (a process of another user, or one the system will not say, counts as
// running).
bool may_be_running(long pid);

// The processor cores this process may run on: those of its affinity mask
// (taskset, a container's share), else those the system has; at least 1.
int usable_cores();

}  // namespace star290
