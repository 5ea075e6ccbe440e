// The run log: result.txt in the output folder, one line per call, each
// stamped with the local date and time and ended with CR LF. The file is
// opened, written, flushed and closed within each call, so every line written
// survives an abrupt end of the program.
#pragma once

#include <string>

#include "io/path_text.h"
#include "numbers/time_stamp.h"

namespace star290 {

inline constexpr const char* run_log_name = "result.txt";

// With start_new the log is created anew (replacing an old one); otherwise
// the line is appended to the existing log, which must exist. Failures throw
// io_error.
void write_log(const utf8_path& dir, const local_time_texts& now, bool start_new,
               const std::string& text);

}  // namespace star290
