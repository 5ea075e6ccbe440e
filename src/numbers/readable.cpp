/*
 * Builds display text from numbers: sorted lists are folded run by run, and seconds are rounded
 * once to whole seconds before being split into clock fields.
 */
#include "numbers/readable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace star290 {

std::string folded_numbers(const std::vector<int>& sorted_numbers, const char* format,
                           const std::string& dash) {
  const auto name = [format](int n) {
    char text[32];
    std::snprintf(text, sizeof text, format, n);
    return std::string(text);
  };
  std::string out;
  for (std::size_t i = 0; i < sorted_numbers.size();) {
    // j ends on the last number of the run that starts at i. A repeated number breaks a run, so
    // {4, 4, 5} lists 4 twice.
    std::size_t j = i;
    while (j + 1 < sorted_numbers.size() && sorted_numbers[j + 1] == sorted_numbers[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += name(sorted_numbers[i]);
    if (j > i) out += (j == i + 1 ? ", " : dash) + name(sorted_numbers[j]);
    i = j + 1;
  }
  return out;
}

std::string duration_text(double seconds) {
  // Rounding before the split carries over: 59.6 becomes 60 and reads "1:00".
  const long total = std::lround(std::max(seconds, 0.0));
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

std::string time_left_text(double seconds) {
  // Rounds as duration_text does, so 2.4 gives the phrase and 2.5 gives "0:03 left".
  if (std::lround(std::max(seconds, 0.0)) <= 2) return "a few seconds left";
  return duration_text(seconds) + " left";
}

}  // namespace star290
