#include "run/conversion_run.h"

#include "run/run_state.h"
#include "run/run_steps.h"

namespace star290 {

run_outcome run_conversion(host& h, const run_options& options) {
  // A fresh state for every run; unwinding releases any open input or area file.
  run_state run;
  const run_outcome outcome = set_up_run(h, options, run);
  if (outcome != run_outcome::completed) return outcome;
  run_passes(h, options, run);
  return run_outcome::completed;
}

}  // namespace star290
