// One conversion run: setup, the magnitude passes and the completion.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "run/catalogue_list.h"
#include "run/host.h"

namespace star290 {

// How the passes get their stars. cached: every input file is read once per
// run and its stars kept grouped by pass (the pass cache). reread: every pass
// reads every input file again; the reference the cache is tested against.
enum class read_strategy { cached, reread };

struct run_options {
  std::string output_dir = ".";  // area files and result.txt
  read_strategy strategy = read_strategy::cached;
  // Stars the pass cache gathers in memory before they go to its file; the
  // blocks of its file that wait in memory follow it (8 bytes a star, at most
  // 64 KiB).
  std::size_t gather_limit = std::size_t{1} << 19;
  // The most stars a file prepared ahead on another thread may hold: a
  // larger one is read by the run's thread, as it goes.
  std::size_t ahead_limit = std::size_t{1} << 19;
  // The catalogues, in sweep order; tests give their own.
  std::span<const run_catalogue> catalogues = standard_catalogues();
};

// Runs one whole conversion with the settings as they stand when it starts,
// as the Start button does; the host refreshes them as the run goes and
// hears its events. An I/O failure throws io_error; a No answer or the stop
// key throws program_ended. Both leave every area file with whole records
// only.
run_outcome run_conversion(host& h, const run_settings& settings, const run_options& options);

// Why an abbreviation cannot start a file name, or an empty text when it can:
// a path separator would take the area files out of the output folder, and a
// control character or one the file system cannot hold makes names it
// refuses. Anything else, an empty text or ".." included, starts an ordinary
// name such as "_0101.290" or ".._0101.290".
std::string abbreviation_problem(std::string_view abbreviation);

// The bzip2 files the run would read for its selected catalogues in a build
// that cannot read them (the Windows build): each input whose plain and gzip
// forms are missing and whose .bz2 form is there. Left as they are, each
// would be skipped with a warning and the run would write a database without
// their stars. Always empty where bzip2 is read.
std::vector<std::string> unreadable_bzip2_inputs(const run_settings& settings);

}  // namespace star290
