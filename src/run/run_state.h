// The state of one conversion run. A run starts from a fresh run_state, so
// nothing mutable lives at namespace scope and two runs in one process cannot
// see each other; the readers belong to the passes (run_passes), which make
// them once the epoch is known.
#pragma once

#include <cstdint>
#include <string>

#include "numbers/magnitude_window.h"
#include "run/run_settings.h"
#include "stardb/appender.h"
#include "stardb/area_format.h"

namespace star290 {

struct run_state {
  // The window's settings as the host last refreshed them.
  run_settings settings;

  // When the run began, on the work meter's clock (work_meter.h).
  double begun = 0.0;

  // Counters shown in the progress texts.
  std::int32_t stars_done = 0;
  std::int32_t uc4_stars = 0;

  // Settings taken once at the start of the run.
  double sort_step = 25.0;
  double epoch = 0.0;
  double max_magnitude = 0.0;
  record_type record = record_type::short_record;
  area_file_set files;  // output folder and file_prefix

  // The current pass.
  double pass_low = 0.0;
  double pass_width = 0.0;
  std::string pass_magnitudes;  // "Now doing magnitude: <low> to <high>" of this pass
  std::string progress;         // the progress text last shown

  magnitude_window window() const { return {pass_low, pass_width}; }
};

// Folder text and file name joined with this platform's separator.
std::string input_path(const std::string& folder, const std::string& file_name);

}  // namespace star290
