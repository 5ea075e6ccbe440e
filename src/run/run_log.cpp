#include "run/run_log.h"

#include "io/binary_file.h"

namespace star290 {

void write_log(const utf8_path& dir, const local_time_texts& now, bool start_new,
               const std::string& text) {
  const std::string path = join_path(dir.text(), run_log_name);
  binary_file log;
  if (start_new) {
    log = binary_file::create(path);
  } else {
    log = binary_file::open_existing(path);
    log.seek(log.size());
  }
  // No buffer of ours holds the line: once the write returns it is in the
  // file, whatever ends the program afterwards. The line is one record, so a
  // write that fails part-way (a full disk) is taken back whole.
  const std::string line = time_stamp_text(now) + ", " + text + "\r\n";
  log.write_records(line.data(), line.size(), line.size());
  log.close();
}

}  // namespace star290
