// The time stamp of the run log's lines: a local date and time in the
// user's formats, as text. The host reads the clock and the formats
// (read_local_time in the platform layer); this turns them into the stamp the
// same way for every front end.
#pragma once

#include <locale.h>

#include <ctime>
#include <string>

namespace star290 {

// The local date and time with the user's formats.
struct local_time_texts {
  std::tm local{};  // the local date and time
  int millisecond = 0;
  std::string date_format;  // the user's short date format, a strftime pattern
  std::string time_format;  // the user's long time format, a strftime pattern
  // Month and day names, AM and PM; null: the "C" locale. On Windows the
  // user's names are written into the formats themselves, so there is no
  // locale here.
#ifdef _WIN32
  const void* names = nullptr;
#else
  locale_t names = nullptr;
#endif
};

// The time stamp of a log line, the same for every front end: "<date>
// <time>" or, exactly at midnight (00:00:00.000), "<date>" alone. The date is
// the short date format with the year widened to four digits; the time is the
// long time format without a time zone, an hour of the 12-hour clock written
// without a leading zero ("12/14/2016 9:30:15 AM", "14.12.2016 09:30:15").
std::string time_stamp_text(const local_time_texts& now);

}  // namespace star290
