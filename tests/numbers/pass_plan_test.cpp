/*
 * Checks how a magnitude range is cut into passes: their number, the start of the first and last,
 * and when rounding in the summed steps leaves a sliver of an extra pass.
 */
#include "numbers/pass_plan.h"

#include <gtest/gtest.h>

namespace star290 {
namespace {

TEST(PassPlan, CountsAndBounds) {
  struct plan_case {
    const char* name;
    double step;
    double max;
    std::size_t passes;
    double last_low;
  };
  // Step 3.0 fits the starts -2, 1, 4, 7, 10, 13 and 16, which makes seven.
  const plan_case cases[] = {
      {"0.1 to 18.0 with its extra pass", 0.1, 18.0, 172, 17.99999999999999},
      {"1.0 to 18.0", 1.0, 18.0, 18, 17.0},
      {"3.0 to 18.0", 3.0, 18.0, 7, 16.0},
      {"none to 18.0", 25.0, 18.0, 1, -2.0},
      {"none to 2.1 with its extra pass", 25.0, 2.1, 2, 2.0999999999999996},
      {"none to 23.4", 25.0, 23.4, 2, 23.0},
      {"1.0 to 2.0", 1.0, 2.0, 2, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto plan = pass_plan(c.step, c.max);
    // Stops here on a wrong count, since front() and back() need a plan that is not empty.
    ASSERT_EQ(plan.size(), c.passes);
    EXPECT_EQ(plan.front().pass_low, -2.0);
    EXPECT_EQ(plan.back().pass_low, c.last_low);
  }
}

TEST(PassPlan, ExtraPassAtTenthsExactlyForMaximaFrom49To186) {
  for (int position = 20; position <= 234; ++position) {
    const double max = static_cast<double>(static_cast<long double>(position) / 10.0L);
    const auto plan = pass_plan(0.1, max);
    // A width this small can only come from accumulated rounding.
    const bool extra = plan.back().pass_width < 1e-9;
    EXPECT_EQ(extra, position >= 49 && position <= 186) << position;
  }
}

}  // namespace
}  // namespace star290
