// Numbers for people, as both faces show them: lists of numbers folded into
// ranges, and durations on a clock.
#pragma once

#include <string>
#include <vector>

namespace star290 {

// {2, 3, 4, 7} with "z%03d" as "z002-z004, z007": a run of three or more
// becomes its ends with `dash` between them, anything shorter is listed.
std::string folded_numbers(const std::vector<int>& sorted_numbers, const char* format,
                           const std::string& dash);

// Seconds, rounded, as "1:05" or "1:02:03"; below zero as "0:00".
std::string duration_text(double seconds);

// The time a run has left, as an estimate of `seconds`: "1:05 left", or "a
// few seconds left" where that would round to two seconds or less. There a
// whole second is coarser than the estimate: "0:01" for 1.4 seconds is short
// by a third, "0:02" long by as much.
std::string time_left_text(double seconds);

}  // namespace star290
