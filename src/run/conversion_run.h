// One conversion run: setup, the magnitude passes and the completion.
#pragma once

#include <filesystem>

#include "run/host.h"

namespace star290 {

// How the passes get their stars. reread: every pass reads every input file
// again (the reference). cached: the first read of a file decodes its stars
// once and keeps them grouped by pass; later passes read their own slice.
enum class read_strategy { reread, cached };

struct run_options {
  std::filesystem::path output_dir = ".";  // area files and result.txt
  read_strategy strategy = read_strategy::reread;
};

enum class run_outcome {
  completed,             // every pass done; completion shown or power-off requested
  epoch_refused,         // epoch1 is not a number: it turned red
  abbreviation_refused,  // the abbreviation cannot be part of a file name
  header_write_failed,   // a header write came up short
};

// Runs one whole conversion with the host's settings, as the Start button
// does. An I/O failure throws io_error; a No answer or the stop key throws
// program_ended. Both leave every area file with whole records only.
run_outcome run_conversion(host& h, const run_options& options);

}  // namespace star290
