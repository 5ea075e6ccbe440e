// The run log: result.txt in the output folder, one line per call, each
// stamped with the local date and time and ended with CR LF. The file is
// opened, written, flushed and closed within each call, so every line written
// survives an abrupt end of the program.
#pragma once

#include <string>

#include "io/path_text.h"
#include "run/host.h"

namespace star290 {

inline constexpr const char* run_log_name = "result.txt";

// The time stamp of a log line, the same for every front end: "<date>
// <time>" or, exactly at midnight (00:00:00.000), "<date>" alone. The date is
// the short date format with the year widened to four digits; the time is the
// long time format without a time zone, an hour of the 12-hour clock written
// without a leading zero ("12/14/2016 9:30:15 AM", "14.12.2016 09:30:15").
std::string time_stamp_text(const local_time_texts& now);

// The clock now, with the formats of the user's regional settings (the
// C library's locale from the environment: LC_ALL, LC_TIME, LANG).
local_time_texts read_local_time();

// With start_new the log is created anew (replacing an old one); otherwise
// the line is appended to the existing log, which must exist. Failures throw
// io_error.
void write_log(const utf8_path& dir, const local_time_texts& now, bool start_new,
               const std::string& text);

}  // namespace star290
