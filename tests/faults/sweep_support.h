// What the fault sweeps share: the small catalogue they convert, the calls
// they fault in turn, and what a database left behind must be.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/file_faults.h"

namespace star290::faults {

namespace fs = std::filesystem;

// Whether the whole sweep runs (make faults sets STAR290_FAULT_SWEEP=full)
// or the slice that make test runs.
bool full_sweep();

// The sample catalogue with one or two stars a zone and 40 Tycho-2 stars,
// shifted 12 magnitudes brighter, so that a run to magnitude 2.0 at sorting
// 0.1 has stars in most of its 40 passes; z450 kept as gzip, z451 and
// suppl_1.dat as bzip2 (gzip where the build reads no bzip2), tyc2.dat.07 as
// gzip. dir/ucac4 and dir/tycho2.
void write_small_catalogue(const fs::path& dir);

// The k to fault of a kind the clean run makes `calls` calls of, in order.
// The whole sweep takes every k up to a bound and, beyond it, the same
// number spread evenly over the rest, the last call included; the slice
// takes the first two, one in the middle and the last.
std::vector<std::int64_t> calls_to_fault(std::int64_t calls, bool full);

// The error the k-th fault of a sweep fails with: the faults' errors in turn.
int error_for(std::int64_t k);

// The bytes of every entry of a folder that holds a database, by name;
// folders as "<name>/" with no bytes.
using folder_bytes = std::map<std::string, std::vector<std::uint8_t>>;
folder_bytes bytes_in(const fs::path& dir);

// Only the area files (*.290) of a folder's bytes.
folder_bytes area_files(folder_bytes bytes);

// The names that differ between two folders' bytes (at most a few).
std::string differences(const folder_bytes& got, const folder_bytes& want);

// What is wrong with a folder a run faulted in left behind: area files
// <prefix><area> with another header than `header` or ending inside a
// record, result.txt with a line not ended by CR LF, a cache folder or any
// other entry. With all_areas, every one of the 290 must be there.
std::vector<std::string> leftover_problems(const fs::path& dir, const std::string& prefix,
                                           const std::vector<std::uint8_t>& header, bool all_areas);

// The failures the running test has met so far.
int failures_so_far();

// One line of a sweep's table: the calls of a kind a clean run makes, the k
// faulted, and the failures met.
struct sweep_line {
  std::string config;
  testing::file_call kind = testing::file_call::open;
  std::int64_t calls = 0;
  std::int64_t faulted = 0;
  std::int64_t failures = 0;
};
// Printed at the end of the test program, for the closing note.
void record_sweep(const sweep_line& line);

}  // namespace star290::faults
