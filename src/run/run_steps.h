// The steps of a conversion run, shared by conversion_run.cpp and the tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "run/conversion_run.h"
#include "run/host.h"
#include "run/run_state.h"
#include "run/sweep_form.h"

namespace star290 {

// The setup: log "Started", "Running", counters, settings, the epoch check,
// the presence checks, the header and the 290 area files. Returns
// run_outcome::completed when the passes may begin.
run_outcome set_up_run(host& h, const run_options& options, run_state& run);

// Creates the 290 area files, each holding the header; false when a header
// write came up short (the error box has been shown).
bool create_area_files(host& h, const run_state& run, const header_bytes& header);

// The magnitude passes and the completion.
void run_passes(host& h, const run_options& options, run_state& run);

// The upper bound of a pass as its log line writes it: the extended sum
// pass_low + pass_width in general number format.
std::string up_to_mag_number(const magnitude_window& window, std::string_view separator);

// The progress text naming an input, into `text`: piece 5 is "   File: " in
// the files form, "    Zone: " in the zones form.
void progress_text(const run_state& run, sweep_form form, const std::string& input_name,
                   std::string& text);

}  // namespace star290
