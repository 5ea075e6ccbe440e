/*
 * Turns a sorting choice into a step in magnitudes and cuts the range from -2.0 to the faintest
 * magnitude into adjoining windows, each starting where the one before ended.
 */
#include "numbers/pass_plan.h"

namespace star290 {

double sort_step(sort_choice choice) {
  switch (choice) {
    case sort_choice::tenth:
      return 0.1;
    case sort_choice::one:
      return 1.0;
    case sort_choice::three:
      return 3.0;
    case sort_choice::none:
      break;
  }
  return 25.0;
}

sort_choice sort_choice_of(std::string_view text) {
  if (text == "0.1") return sort_choice::tenth;
  if (text == "1" || text == "1.0") return sort_choice::one;
  if (text == "3" || text == "3.0") return sort_choice::three;
  return sort_choice::none;
}

std::vector<magnitude_window> pass_plan(double sort_step, double max_magnitude) {
  std::vector<magnitude_window> plan;
  double pass_low = -2.0;
  do {
    double pass_width = (pass_low < 1.0 && sort_step < 3.0) ? 3.0 : sort_step;
    // With step 1.0 and maximum 6.5 the widths are 3.0, five times 1.0, then 0.5; with step 25.0
    // one window of 8.5 covers everything.
    if (pass_low + pass_width > max_magnitude) pass_width = max_magnitude - pass_low;
    plan.push_back({pass_low, pass_width});
    pass_low = pass_low + pass_width;
  } while (pass_low < max_magnitude);
  return plan;
}

}  // namespace star290
