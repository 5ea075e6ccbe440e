#include "run/run_log.h"

#include "io/binary_file.h"
#include "io/io_error.h"

namespace star290 {

std::string time_stamp_text(const local_time_texts& now) {
  if (now.midnight) return now.date;
  return now.date + " " + now.time;
}

void write_log(const std::filesystem::path& dir, const local_time_texts& now, bool start_new,
               const std::string& text) {
  const std::filesystem::path path = dir / run_log_name;
  binary_file log;
  std::int64_t end = 0;
  if (start_new) {
    log = binary_file::create(path);
  } else {
    log = binary_file::open_existing(path);
    end = log.size();
    log.seek(end);
  }
  // No buffer of ours holds the line: once the write returns it is in the
  // file, whatever ends the program afterwards.
  const std::string line = time_stamp_text(now) + ", " + text + "\r\n";
  try {
    log.write(line.data(), line.size());
  } catch (const io_error&) {
    // A write that fails part-way (a full disk) is taken back, so the log
    // keeps whole lines only.
    try {
      log.truncate(end);
    } catch (const io_error&) {
      // The write's error is the one to report.
    }
    throw;
  }
  log.close();
}

}  // namespace star290
