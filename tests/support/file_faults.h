// Faults put into the file layer's calls for a test: the k-th call of a
// kind, or every call on a path that matches, fails with an error of the
// test's choice, moves fewer bytes than asked, or is interrupted by a signal.
// While a file_faults lives it watches every file call of the process, from
// every thread, and counts them by kind.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "io/native_file.h"

namespace star290::testing {

using native::file_call;

// Every kind, in the order of file_call.
std::vector<file_call> all_file_calls();
// "open", "read", "write", "seek", "stat", "truncate", "close", "mkdir",
// "list", "remove"; and back (false for a name that is none of them).
const char* file_call_name(file_call kind);
bool file_call_named(const std::string& name, file_call& kind);

enum class fault_effect : std::uint8_t {
  fail,            // the call fails with `error`
  short_transfer,  // a read or write moves half the bytes asked, at least one
  interrupt,       // the call fails with EINTR; made again, it goes through
  kill,            // the process is killed (SIGKILL) at the call
};

// Which calls a fault strikes: those of `kind` on a path that holds
// `path_part` (any path when empty; a call on a descriptor has the path it
// was opened with), the nth of them counted from 1, or every one when nth is 0.
struct file_fault {
  file_call kind = file_call::write;
  std::int64_t nth = 0;
  std::string path_part;
  fault_effect effect = fault_effect::fail;
  int error = EIO;
};

// A fault as text, and back: KIND[#N][@PATH]=WHAT, WHAT an errno name (EIO,
// ENOSPC, ...), "short", "EINTR" or "kill"; such as "write#37=ENOSPC",
// "open@result.txt=EACCES", "read=short". Faults are joined by ";".
std::string fault_text(const file_fault& fault);
std::vector<file_fault> faults_from_text(const std::string& text);

// The errors a failing call is given in turn, and their names.
const std::vector<int>& fault_errors();
std::string errno_name(int code);

// A call a fault struck, as told in a test's failure.
struct struck_call {
  file_call kind = file_call::write;
  std::int64_t nth = 0;  // among the calls of its kind
  std::string path;      // empty when not known
  fault_effect effect = fault_effect::fail;
  int error = 0;              // what it failed with, for fail
  bool other_thread = false;  // not the thread that armed the faults
};
std::string struck_text(const struck_call& call);

class file_faults final : public native::call_watch {
 public:
  // Watches every file call from now on, striking as `faults` say (none:
  // only counting). One at a time.
  explicit file_faults(std::vector<file_fault> faults = {});
  ~file_faults();  // watches no more
  file_faults(const file_faults&) = delete;
  file_faults& operator=(const file_faults&) = delete;

  // Calls made so far of a kind; the distinct paths they were on.
  std::int64_t calls(file_call kind) const;
  std::set<std::string> paths(file_call kind) const;
  // The calls struck so far, in order.
  std::vector<struck_call> struck() const;

  int before(file_call kind, int fd, const char* path, std::size_t& count) override;
  void opened(int fd, const char* path) override;
  void closing(int fd) override;

 private:
  std::vector<file_fault> faults_;
  std::thread::id armed_by_;
  mutable std::mutex mutex_;
  std::int64_t calls_[native::file_call_kinds] = {};
  std::vector<std::int64_t> matched_;  // by fault
  std::map<int, std::string> open_;    // descriptor -> path
  std::set<std::string> paths_[native::file_call_kinds];
  std::vector<struck_call> struck_;
};

}  // namespace star290::testing
