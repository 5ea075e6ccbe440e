// The host's clock and the user's regional settings: the local date and time
// with the user's formats, for the run log's time stamp, and the user's
// decimal separator, for its numbers.
#pragma once

#include <string>

#include "numbers/time_stamp.h"

namespace star290 {

// The clock now, with the user's short date and long time formats: on Linux
// those of the C library's locale from the environment (LC_ALL, LC_TIME,
// LANG), on Windows those of the user's regional settings.
local_time_texts read_local_time();

// The decimal separator of the user's regional settings, for the run log's
// numbers: from the C library's locale on Linux, in the ANSI code page on
// Windows; "." when none is set.
std::string read_decimal_separator();

}  // namespace star290
