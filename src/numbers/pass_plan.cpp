#include "numbers/pass_plan.h"

namespace star290 {

std::vector<magnitude_window> pass_plan(double sort_step, double max_magnitude) {
  std::vector<magnitude_window> plan;
  double pass_low = -2.0;
  do {
    double pass_width = (pass_low < 1.0 && sort_step < 3.0) ? 3.0 : sort_step;
    if (pass_low + pass_width > max_magnitude) pass_width = max_magnitude - pass_low;
    plan.push_back({pass_low, pass_width});
    pass_low = pass_low + pass_width;
  } while (pass_low < max_magnitude);
  return plan;
}

}  // namespace star290
