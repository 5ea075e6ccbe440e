#include "run/conversion_run.h"

#include "run/run_state.h"
#include "run/run_steps.h"
#include "run/work_meter.h"

namespace star290 {

run_outcome run_conversion(host& h, const run_settings& settings, const run_options& options) {
  // A fresh state for every run; unwinding releases any open input or area file.
  run_state run;
  run.begun = steady_seconds();
  run.settings = settings;
  const run_outcome outcome = set_up_run(h, options, run);
  if (outcome != run_outcome::completed) {
    run_ended ended;
    ended.outcome = outcome;
    ended.stars_done = run.stars_done;
    ended.uc4_stars = run.uc4_stars;
    h.on_run_ended(ended);
    return outcome;
  }
  run_passes(h, options, run);
  return run_outcome::completed;
}

}  // namespace star290
