// Running the real star290 under injected faults, and checking what it left.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/file_faults.h"
#include "support/temp_dir.h"

namespace star290::faults {

namespace fs = std::filesystem;

// How the child process is set up before star290 starts.
struct child_setup {
  // The program run: star290, or star290 with its file fault seam armed
  // from the environment (armed_run below).
  std::string program = STAR290_EXE;
  // RLIMIT_FSIZE in bytes (SIGXFSZ ignored, so a write past it fails with
  // EFBIG after writing what fits); negative: no limit.
  std::int64_t file_size_limit = -1;
  // A folder bound read-only onto itself in a private mount namespace.
  fs::path read_only_folder;
  // Extra environment entries, "NAME=value".
  std::vector<std::string> environment;
  // Run through the memory meter, which fills run_result::max_rss_kb. The
  // meter stands between the test and star290: no signals for such runs.
  bool measure_memory = false;
};

struct run_result {
  int exit_code = -1;  // 128 + the signal when killed
  std::string out;
  std::string err;
  long max_rss_kb = -1;  // star290's peak resident memory, when measured
};

// A running star290 with stdin from /dev/null and stdout and stderr kept.
class star290_process {
 public:
  explicit star290_process(const std::vector<std::string>& args, const child_setup& setup = {});
  ~star290_process();  // kills and reaps a child that still runs
  star290_process(const star290_process&) = delete;
  star290_process& operator=(const star290_process&) = delete;

  void send(int signal_number);
  bool running() { return !ended(); }
  // Waits until result.txt in output_dir holds `text` `times` times; false
  // when the run ended (or two minutes passed) first.
  bool wait_for_log(const fs::path& output_dir, const std::string& text, int times = 1);
  // Waits until `path` is at least `size` bytes; false when the run ended first.
  bool wait_for_size(const fs::path& path, std::uintmax_t size);
  run_result finish();

 private:
  bool ended();
  template <typename Ready>
  bool wait_until(Ready ready);

  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  std::string memory_report_;  // the meter's report file, when measured
  std::string out_;
  std::string err_;
  std::thread out_reader_;
  std::thread err_reader_;
};

// A named pipe in place of an input file, holding the run where it opens
// that file: each opening waits until the test lets it through; the run then
// finds no zone file in it (a pipe is not a regular file) or an empty
// Tycho-2 file. Every pass opens its inputs anew, so a gate at the first
// file of a sweep holds the run between passes.
class input_gate {
 public:
  explicit input_gate(fs::path path);  // replaces whatever is at path
  ~input_gate();                       // removes the pipe
  input_gate(const input_gate&) = delete;
  input_gate& operator=(const input_gate&) = delete;

  // Lets the run through its next opening of the file and waits until it has
  // gone on; false when the run ended first.
  bool let_through(star290_process& run);
  // Lets through the opening that waits and takes the pipe away, so later
  // passes find no file there.
  bool open_for_good(star290_process& run);
  // Puts a pipe back after open_for_good.
  void put_back();

 private:
  fs::path path_;
  fs::path fresh_;
};

run_result run_star290(const std::vector<std::string>& args, const child_setup& setup = {});

// A run of star290 with the file fault seam armed: `faults` as text
// (file_faults.h; empty: counting only), with what it reports.
struct armed_result {
  run_result run;
  std::map<testing::file_call, std::int64_t> calls;
  std::vector<testing::struck_call> struck;  // the calls failed
};
armed_result armed_run(const std::vector<std::string>& args, const std::string& faults);

// Whether this process may bind folders read-only in a mount namespace of
// its own (root, or a user with CAP_SYS_ADMIN).
bool read_only_mounts_available();

// What is wrong with the 290 area files <dir>/<prefix><area>: a file missing
// or not a regular file (unless listed in `skip`), a header other than the
// first one's or not naming record_size, a size that is not the header plus
// whole records. Empty when all is well.
std::vector<std::string> area_file_problems(const fs::path& dir, const std::string& prefix,
                                            std::size_t record_size,
                                            const std::set<std::string>& skip = {});

// Entries of dir other than the area files <prefix><area> and result.txt.
std::set<std::string> stray_entries(const fs::path& dir, const std::string& prefix);

// The number of records in the area files (whole records only).
std::int64_t area_records(const fs::path& dir, const std::string& prefix, std::size_t record_size);

// What is wrong with a run log: a line not ended by CR LF, a lone CR or LF.
std::vector<std::string> log_problems(const std::string& log);

// FNV-1a of a file's bytes.
std::uint64_t checksum(const fs::path& path);

// Every entry under dir (relative path, "/" after folders) as a text that
// changes with any write: a file's size, checksum, mode and modification
// time, a folder's mode, a link's target.
std::map<std::string, std::string> tree_state(const fs::path& dir);

}  // namespace star290::faults
