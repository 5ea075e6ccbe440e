/*
 * Starts star290 as a child process, steers it through named pipes and judges what it left on
 * disk. A star290_process forks in its constructor and has two threads drain the output pipes;
 * finish() reaps the child and joins both threads before it copies their strings. An input_gate
 * swaps an input file for a pipe, so the child blocks in open until the test lets it through.
 * armed_run passes faults in through the environment and parses the report the child writes. The
 * checkers at the end return problems or states as text, so a test can compare them with an empty
 * list or with an earlier state.
 */
#include "fault_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <thread>

#include "stardb/area_format.h"

extern char** environ;

namespace star290::faults {
namespace {

using testing::read_bytes;

// Between fork and exec only system calls: a failure ends the child with
// 125, the code of a setup failure.
[[noreturn]] void exec_child(char** argv, char** envp, int out_fd, int err_fd,
                             rlim_t file_size_limit, bool limit, const char* read_only) {
  const int in_fd = ::open("/dev/null", O_RDONLY);
  // The copies that dup2 makes do not close on exec, so 0, 1 and 2 reach the new program while the
  // O_CLOEXEC pipe ends they came from are closed.
  if (in_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 || ::dup2(err_fd, 2) < 0)
    ::_exit(125);
  // By default a write past the limit kills the process with SIGXFSZ. Ignored, the signal gives
  // way to an EFBIG error from the write, and an ignored signal stays ignored across execve.
  if (limit) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit bound{file_size_limit, file_size_limit};
    if (::setrlimit(RLIMIT_FSIZE, &bound) != 0) ::_exit(125);
  }
  if (read_only != nullptr) {
    // The order matters. The child first gets its own mount namespace, then makes every mount
    // private so that nothing below spreads to the system outside. The folder must be bound onto
    // itself before the remount, which makes just that mount read-only.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount(read_only, read_only, nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, read_only, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      ::_exit(125);
  }
  ::execve(argv[0], argv, envp);
  ::_exit(125);
}

int runs_measured = 0;

// Reads a pipe to its end into `text`; closes it.
void drain(int fd, std::string& text) {
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal may interrupt the read without any data being lost, so it is tried again. Any other
    // error ends the loop just as the end of the pipe does.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
}

// The result points into the strings of `texts`, which must outlive it and stay unchanged. The
// closing null is how execve finds the end of the list.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (auto& t : texts) result.push_back(t.data());
  result.push_back(nullptr);
  return result;
}

// Opens the pipe for writing as soon as the run waits on it (a writer's
// open that does not block fails while no reader is there), which lets the
// run's open return. -1 when the run ended (or two minutes passed) first.
int open_when_waited_on(const fs::path& pipe, star290_process& run) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  for (;;) {
    const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) return fd;
    // ENXIO means that no reader has the pipe open yet, the one error worth waiting on.
    if (errno != ENXIO) throw std::runtime_error("cannot open the gate's pipe");
    if (!run.running() || std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

void make_pipe(const fs::path& path) {
  if (::mkfifo(path.c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
}

}  // namespace

star290_process::star290_process(const std::vector<std::string>& args, const child_setup& setup) {
  std::vector<std::string> all{setup.program};
  if (setup.measure_memory) {
    memory_report_ = (fs::temp_directory_path() / ("star290-memory-" + std::to_string(::getpid()) +
                                                   "-" + std::to_string(++runs_measured)))
                         .string();
    // The meter becomes the program that is run; it gets the report path and the real program as
    // its first arguments, and the arguments of the run follow.
    all = {STAR290_MEMORY_METER, memory_report_, setup.program};
  }
  all.insert(all.end(), args.begin(), args.end());
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
  env.insert(env.end(), setup.environment.begin(), setup.environment.end());
  // Both arrays are built before the fork: in the child of a process with threads, only
  // async-signal-safe calls are allowed until exec, which rules out allocating memory.
  auto argv = pointers(all);
  auto envp = pointers(env);
  const std::string read_only = setup.read_only_folder.string();
  // Pipes rather than files: a file size limit must not cut the output.
  int out_pipe[2];
  int err_pipe[2];
  // O_CLOEXEC keeps these ends out of other children started meanwhile. A write end held open by
  // one of them would keep drain() from seeing the end of the output.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  std::fflush(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    exec_child(argv.data(), envp.data(), out_pipe[1], err_pipe[1],
               static_cast<rlim_t>(setup.file_size_limit), setup.file_size_limit >= 0,
               read_only.empty() ? nullptr : read_only.c_str());
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  if (pid_ < 0) {
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    throw std::runtime_error("fork failed");
  }
  // One thread for each pipe, so a child that fills one cannot block while the other is being
  // read. They finish once every write end is closed, which is why the parent closed its own
  // copies above.
  out_reader_ = std::thread(drain, out_pipe[0], std::ref(out_));
  err_reader_ = std::thread(drain, err_pipe[0], std::ref(err_));
}

// Kills a child that was not reaped, for instance when a failed assertion left the test early.
// This comes before the joins, because the readers wait until the child's pipe ends close. After
// finish() the threads are no longer joinable and are skipped.
star290_process::~star290_process() {
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (out_reader_.joinable()) out_reader_.join();
  if (err_reader_.joinable()) err_reader_.join();
  if (!memory_report_.empty()) {
    std::error_code ignored;
    fs::remove(memory_report_, ignored);
  }
}

void star290_process::send(int signal_number) { ::kill(pid_, signal_number); }

// Reaps the child without blocking. The system hands out the exit status once, so it is kept in
// status_, and reaped_ stops later calls from waiting on the pid again.
bool star290_process::ended() {
  if (reaped_) return true;
  if (::waitpid(pid_, &status_, WNOHANG) != pid_) return false;
  reaped_ = true;
  return true;
}

template <typename Ready>
bool star290_process::wait_until(Ready ready) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (std::chrono::steady_clock::now() < deadline) {
    if (ready()) return true;
    // The child may have done what is awaited between the check above and its end, so `ready` is
    // asked a last time.
    if (ended()) return ready();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Reads the whole log afresh on each try. A log that does not exist yet reads as empty and counts
// as no match.
bool star290_process::wait_for_log(const fs::path& output_dir, const std::string& text, int times) {
  const fs::path log = output_dir / "result.txt";
  return wait_until([&] {
    std::ifstream in(log, std::ios::binary);
    const std::string content{std::istreambuf_iterator<char>(in), {}};
    int found = 0;
    for (auto at = content.find(text); at != std::string::npos; at = content.find(text, at + 1))
      ++found;
    return found >= times;
  });
}

bool star290_process::wait_for_size(const fs::path& path, std::uintmax_t size) {
  return wait_until([&] {
    std::error_code ignored;
    const auto now = fs::file_size(path, ignored);
    // A file that is missing so far sets the error, which means keep waiting.
    return !ignored && now >= size;
  });
}

run_result star290_process::finish() {
  // A run that hangs is a fault to report, not a test to wait on forever.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!ended() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!reaped_) {
    ADD_FAILURE() << "star290 did not end within two minutes; killed";
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    reaped_ = true;
  }
  // The readers append to out_ and err_ until the pipes close, so the strings may be read only
  // after the joins. A second finish() would throw here, as the threads are already joined.
  out_reader_.join();
  err_reader_.join();
  run_result result;
  // A death by signal is told as a shell tells it: SIGKILL, signal 9, gives 137.
  result.exit_code = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
  result.out = out_;
  result.err = err_;
  if (!memory_report_.empty()) {
    std::ifstream report(memory_report_);
    report >> result.max_rss_kb;
    fs::remove(memory_report_);
  }
  return result;
}

// The input at `path` is deleted and not restored; the destructor removes the pipe too, so a later
// run finds no such file. The spare pipe lies in the same folder so that a rename can put it in
// place.
input_gate::input_gate(fs::path path) : path_(std::move(path)) {
  fresh_ = path_;
  fresh_ += ".next-gate";
  fs::remove(path_);
  make_pipe(path_);
}

input_gate::~input_gate() {
  std::error_code ignored;
  fs::remove(fresh_, ignored);
  fs::remove(path_, ignored);
}

bool input_gate::let_through(star290_process& run) {
  const int fd = open_when_waited_on(path_, run);
  if (fd < 0) return false;
  // Each pipe serves one opening: the next one meets a fresh pipe, which no
  // reader has opened yet. The reader let through sees the end of its data
  // only once the writer closes, after the swap.
  make_pipe(fresh_);
  // The rename replaces the old pipe in one step, so the path always exists for the run. The
  // reader keeps the old pipe and, as nothing is written to it, sees an empty file after the
  // close.
  fs::rename(fresh_, path_);
  ::close(fd);
  return true;
}

// The waiting reader gets an empty file. The path goes before the close, so later opens find no
// file instead of blocking on a pipe that nobody will write to.
bool input_gate::open_for_good(star290_process& run) {
  const int fd = open_when_waited_on(path_, run);
  if (fd < 0) return false;
  fs::remove(path_);
  ::close(fd);
  return true;
}

// Needs the path to be free, as it is after open_for_good(): mkfifo fails on an existing name, and
// that throws.
void input_gate::put_back() { make_pipe(path_); }

run_result run_star290(const std::vector<std::string>& args, const child_setup& setup) {
  star290_process process(args, setup);
  return process.finish();
}

armed_result armed_run(const std::vector<std::string>& args, const std::string& faults) {
  testing::temp_dir report;
  child_setup setup;
  setup.program = STAR290_ARMED_EXE;
  setup.environment = {"STAR290_FILE_FAULTS=" + faults,
                       "STAR290_FILE_FAULT_REPORT=" + (report / "calls").string()};
  armed_result result;
  result.run = run_star290(args, setup);
  std::ifstream in(report / "calls");
  std::string line;
  // Two kinds of line count, others are skipped. "calls read 12" sets a total. "struck open 3 EIO
  // /a b" splits into four fields, and the rest, "/a b", stays whole as the path.
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    for (std::size_t at = 0;;) {
      const std::size_t end = line.find_first_of(" \t", at);
      // Without a further separator `end` is npos, and the huge length takes the rest of the line.
      fields.push_back(line.substr(at, end - at));
      if (end == std::string::npos) break;
      at = end + 1;
      // A path may hold blanks: the last field runs to the end.
      if (fields.size() == 4 && fields[0] == "struck") {
        fields.push_back(line.substr(at));
        break;
      }
    }
    testing::file_call kind{};
    if (fields.size() == 3 && fields[0] == "calls" && testing::file_call_named(fields[1], kind)) {
      result.calls[kind] = std::stoll(fields[2]);
    } else if (fields.size() == 5 && fields[0] == "struck" &&
               testing::file_call_named(fields[1], kind)) {
      testing::struck_call call;
      call.kind = kind;
      call.nth = std::stoll(fields[2]);
      // Borrows the fault parser to turn the error's text into its number; "open=" merely
      // completes the syntax, and the kind it yields is dropped.
      call.error = testing::faults_from_text("open=" + fields[3]).at(0).error;
      call.path = fields[4];
      result.struck.push_back(call);
    }
  }
  return result;
}

bool read_only_mounts_available() {
  // Tries the mount steps of exec_child in a child, whose namespace vanishes with it, so the test
  // process keeps its own mounts. The answer is worked out once and reused. The child leaves by
  // _exit, so it does not run the destructor that belongs to the parent's `probe`.
  static const bool available = [] {
    testing::temp_dir probe;
    const pid_t pid = ::fork();
    if (pid == 0) {
      const char* dir = probe.path().c_str();
      const bool ok =
          ::unshare(CLONE_NEWNS) == 0 &&
          ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
          ::mount(dir, dir, nullptr, MS_BIND, nullptr) == 0 &&
          ::mount(nullptr, dir, nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
      ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }();
  return available;
}

std::vector<std::string> area_file_problems(const fs::path& dir, const std::string& prefix,
                                            std::size_t record_size,
                                            const std::set<std::string>& skip) {
  std::vector<std::string> problems;
  std::vector<std::uint8_t> first_header;
  for (const auto& area : area_names) {
    const std::string name = prefix + area;
    if (skip.count(name) != 0) continue;
    const fs::path path = dir / name;
    // symlink_status does not follow links, so a link put in place of an area file is reported
    // even if its target is a regular file.
    if (!fs::is_regular_file(fs::symlink_status(path))) {
      problems.push_back(name + " is missing or not a regular file");
      continue;
    }
    const auto bytes = read_bytes(path);
    if (bytes.size() < header_size) {
      problems.push_back(name + " is shorter than its header");
      continue;
    }
    const std::vector<std::uint8_t> header(bytes.begin(), bytes.begin() + header_size);
    // The first header read is the model for the rest, so all files must agree as well as hold the
    // expected record size.
    if (first_header.empty()) first_header = header;
    if (header != first_header || header[record_size_offset] != record_size)
      problems.push_back(name + " has another header");
    // With a 110-byte header and 11-byte records, 132 bytes leave 22, two whole records, while 137
    // leave 27, which is 5 too many. A header alone passes.
    if ((bytes.size() - header_size) % record_size != 0)
      problems.push_back(name + " ends inside a record: " + std::to_string(bytes.size()) +
                         " bytes");
  }
  return problems;
}

// Looks at the top level of the folder and reports unexpected names, hidden ones included. An
// expected file that is missing is not reported here.
std::set<std::string> stray_entries(const fs::path& dir, const std::string& prefix) {
  std::set<std::string> expected{"result.txt"};
  for (const auto& area : area_names) expected.insert(prefix + area);
  std::set<std::string> stray;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (expected.count(name) == 0) stray.insert(name);
  }
  return stray;
}

// Counts whole records: the division drops a partial one at the end, and a file that is missing or
// shorter than its header adds nothing.
std::int64_t area_records(const fs::path& dir, const std::string& prefix, std::size_t record_size) {
  std::int64_t records = 0;
  for (const auto& area : area_names) {
    std::error_code missing;
    const auto size = fs::file_size(dir / (prefix + area), missing);
    if (!missing && size >= header_size)
      records += static_cast<std::int64_t>((size - header_size) / record_size);
  }
  return records;
}

// Each line must end in CR LF. In "a\r\nb\nc" the first line passes, "b" is reported for its lone
// LF and the search resumes one character on, then "c" is reported as unfinished. An empty log has
// no problems.
std::vector<std::string> log_problems(const std::string& log) {
  std::vector<std::string> problems;
  std::size_t start = 0;
  while (start < log.size()) {
    const std::size_t end = log.find_first_of("\r\n", start);
    const std::string line = log.substr(start, end == std::string::npos ? end : end - start);
    if (end == std::string::npos) {
      problems.push_back("last line without CR LF: \"" + line + "\"");
      break;
    }
    if (log.compare(end, 2, "\r\n") != 0) {
      problems.push_back("lone CR or LF after \"" + line + "\"");
      start = end + 1;
    } else {
      start = end + 2;
    }
  }
  return problems;
}

// The multiplication after each xor makes the order of the bytes count, not just their values;
// overflow wraps, as it does for any unsigned type.
std::uint64_t checksum(const fs::path& path) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const std::uint8_t byte : read_bytes(path)) {
    hash ^= byte;
    hash *= 1099511628211ull;
  }
  return hash;
}

// Maps each entry's relative path to a description, so comparing two maps shows what was added,
// removed or altered. Folder names get a trailing slash, which gives a file replaced by a folder a
// different key.
std::map<std::string, std::string> tree_state(const fs::path& dir) {
  std::map<std::string, std::string> state;
  for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
       ++it) {
    const auto& entry = *it;
    const std::string name = fs::relative(entry.path(), dir).string();
    const auto status = entry.symlink_status();
    const auto perms = std::to_string(static_cast<unsigned>(status.permissions()));
    // Links and pipes are handled before the last branch, which reads contents: a link is recorded
    // by its target, and opening a pipe without a writer would block.
    if (fs::is_symlink(status)) {
      state[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_fifo(status)) {
      state[name] = "named pipe " + perms;
    } else if (fs::is_directory(status)) {
      state[name + "/"] = "folder " + perms;
    } else {
      // The write time exposes a file rewritten with the same bytes, which size and checksum would
      // miss.
      const auto written = entry.last_write_time().time_since_epoch().count();
      state[name] = "file " + std::to_string(entry.file_size()) + " bytes, checksum " +
                    std::to_string(checksum(entry.path())) + ", mode " + perms + ", written " +
                    std::to_string(written);
    }
  }
  return state;
}

}  // namespace star290::faults
