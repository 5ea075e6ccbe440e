// The host's clock: the local date and time with the formats of the user's
// regional settings, for the run log's time stamp.
#pragma once

#include "numbers/time_stamp.h"

namespace star290 {

// The clock now, with the user's short date and long time formats: on Linux
// those of the C library's locale from the environment (LC_ALL, LC_TIME,
// LANG), on Windows those of the user's regional settings.
local_time_texts read_local_time();

}  // namespace star290
