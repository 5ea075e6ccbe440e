// One conversion run: setup, the magnitude passes and the completion.
#pragma once

#include <filesystem>

#include "run/host.h"

namespace star290 {

struct run_options {
  std::filesystem::path output_dir = ".";  // area files and result.txt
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
