/*
 * Strikes watched file calls with chosen faults, tallies the calls and turns faults into text and
 * back. Constructing a file_faults puts it in native::watching as the process's one watcher;
 * before() then decides whether a call goes on, moves fewer bytes or fails. opened() and closing()
 * keep paths by descriptor, so that a fault with a path can also match a call that gives just a
 * descriptor. One mutex guards the tallies, paths and struck calls, as calls may come from several
 * threads.
 */
#include "support/file_faults.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace star290::testing {
namespace {

// Indexed by the value of file_call, so the order must be that of the enum. A name too few would
// leave a null pointer at the end, which file_call_named would compare with a string.
constexpr const char* call_names[native::file_call_kinds] = {
    "open", "read", "write", "seek", "stat", "truncate", "close", "mkdir", "list", "remove"};

struct named_errno {
  int code;
  const char* name;
};
const named_errno errno_names[] = {
    {EIO, "EIO"},       {ENOSPC, "ENOSPC"},   {EFBIG, "EFBIG"},
    {EACCES, "EACCES"}, {EROFS, "EROFS"},     {EMFILE, "EMFILE"},
    {ENOENT, "ENOENT"}, {ENOTDIR, "ENOTDIR"}, {EINTR, "EINTR"},
#ifdef EDQUOT  // no disk quotas on Windows
    {EDQUOT, "EDQUOT"},
#endif
};

std::size_t index_of(file_call kind) { return static_cast<std::size_t>(kind); }

// A call interrupted on this thread is let through when it is made again.
thread_local bool interrupted_last = false;

}  // namespace

std::vector<file_call> all_file_calls() {
  std::vector<file_call> kinds;
  for (int i = 0; i < native::file_call_kinds; ++i) kinds.push_back(static_cast<file_call>(i));
  return kinds;
}

const char* file_call_name(file_call kind) { return call_names[index_of(kind)]; }

bool file_call_named(const std::string& name, file_call& kind) {
  for (int i = 0; i < native::file_call_kinds; ++i) {
    if (name == call_names[i]) {
      kind = static_cast<file_call>(i);
      return true;
    }
  }
  return false;
}

// EINTR is in errno_names but not here: an interruption has an effect of its own, which lets the
// repeated call through.
const std::vector<int>& fault_errors() {
  static const std::vector<int> errors = {EIO,    ENOSPC,
#ifdef EDQUOT
                                          EDQUOT,
#endif
                                          EFBIG,  EACCES, EROFS, EMFILE, ENOENT, ENOTDIR};
  return errors;
}

std::string errno_name(int code) {
  for (const named_errno& e : errno_names) {
    if (e.code == code) return e.name;
  }
  return std::to_string(code);
}

// An nth of 0 and an empty path_part leave their parts out, so a default file_fault gives
// "write=EIO".
std::string fault_text(const file_fault& fault) {
  std::string text = file_call_name(fault.kind);
  if (fault.nth > 0) text += "#" + std::to_string(fault.nth);
  if (!fault.path_part.empty()) text += "@" + fault.path_part;
  switch (fault.effect) {
    case fault_effect::fail:
      return text + "=" + errno_name(fault.error);
    case fault_effect::short_transfer:
      return text + "=short";
    case fault_effect::interrupt:
      return text + "=EINTR";
    case fault_effect::kill:
      return text + "=kill";
  }
  return text;
}

std::vector<file_fault> faults_from_text(const std::string& text) {
  std::vector<file_fault> faults;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find(';', at);
    if (end == std::string::npos) end = text.size();
    const std::string one = text.substr(at, end - at);
    at = end + 1;
    if (one.empty()) continue;
    // The last = splits, so a path may hold one itself: "open@a=b=EIO" has the path "a=b".
    const std::size_t equals = one.rfind('=');
    if (equals == std::string::npos) throw std::invalid_argument("no = in fault " + one);
    std::string which = one.substr(0, equals);
    const std::string what = one.substr(equals + 1);
    file_fault fault;
    // The path is cut off before # is looked for, so that a # in the path is not taken for the
    // start of nth.
    if (const std::size_t part = which.find('@'); part != std::string::npos) {
      fault.path_part = which.substr(part + 1);
      which.resize(part);
    }
    if (const std::size_t nth = which.find('#'); nth != std::string::npos) {
      fault.nth = std::stoll(which.substr(nth + 1));
      which.resize(nth);
    }
    if (!file_call_named(which, fault.kind)) throw std::invalid_argument("no call " + which);
    if (what == "short") {
      fault.effect = fault_effect::short_transfer;
    } else if (what == "EINTR") {
      fault.effect = fault_effect::interrupt;
    } else if (what == "kill") {
      fault.effect = fault_effect::kill;
    } else {
      bool known = false;
      for (const named_errno& e : errno_names) {
        if (what == e.name) {
          fault.error = e.code;
          known = true;
        }
      }
      if (!known) throw std::invalid_argument("no error " + what);
    }
    faults.push_back(fault);
  }
  return faults;
}

std::string struck_text(const struck_call& call) {
  std::string text = "call " + std::to_string(call.nth) + " of " + file_call_name(call.kind);
  if (!call.path.empty()) text += " on " + call.path;
  switch (call.effect) {
    case fault_effect::fail:
      text += " failed with " + errno_name(call.error);
      break;
    case fault_effect::short_transfer:
      text += " made short";
      break;
    case fault_effect::interrupt:
      text += " interrupted";
      break;
    case fault_effect::kill:
      text += " killed the process";
      break;
  }
  if (call.other_thread) text += " (on a thread of the run's own)";
  return text;
}

// matched_ takes its size from the member faults_, not from the moved argument, so faults_ must
// stay declared before it. When a second watcher throws here its destructor does not run, and the
// first one stays armed.
file_faults::file_faults(std::vector<file_fault> faults)
    : faults_(std::move(faults)),
      armed_by_(std::this_thread::get_id()),
      matched_(faults_.size(), 0) {
  native::call_watch* expected = nullptr;
  if (!native::watching.compare_exchange_strong(expected, this))
    throw std::logic_error("file faults armed twice");
}

file_faults::~file_faults() { native::watching.store(nullptr); }

std::int64_t file_faults::calls(file_call kind) const {
  std::lock_guard lock(mutex_);
  return calls_[index_of(kind)];
}

std::set<std::string> file_faults::paths(file_call kind) const {
  std::lock_guard lock(mutex_);
  return paths_[index_of(kind)];
}

std::vector<struck_call> file_faults::struck() const {
  std::lock_guard lock(mutex_);
  return struck_;
}

// Gives 0 to let the call go on, or the errno it is to fail with. The first fault that strikes
// ends the search, so later ones do not count that call: with "write#1=EIO;write#1=ENOSPC" the
// first write fails with EIO and the second with ENOSPC.
int file_faults::before(file_call kind, int fd, const char* path, std::size_t& count) {
  std::lock_guard lock(mutex_);
  const std::int64_t nth = ++calls_[index_of(kind)];
  std::string where;
  // A descriptor with no entry in open_ leaves the path empty, and then a fault with a path_part
  // cannot match.
  if (path != nullptr) {
    where = path;
  } else if (const auto open = open_.find(fd); open != open_.end()) {
    where = open->second;
  }
  if (!where.empty()) paths_[index_of(kind)].insert(where);
  // The repeated call has been added to calls_ but skips matched_, so it does not use up a fault's
  // nth.
  if (interrupted_last) {
    interrupted_last = false;
    return 0;
  }
  for (std::size_t i = 0; i < faults_.size(); ++i) {
    const file_fault& fault = faults_[i];
    if (fault.kind != kind) continue;
    if (!fault.path_part.empty() && where.find(fault.path_part) == std::string::npos) continue;
    if (++matched_[i] != fault.nth && fault.nth != 0) continue;
    const bool other_thread = std::this_thread::get_id() != armed_by_;
    struck_.push_back({kind, nth, where, fault.effect, 0, other_thread});
    switch (fault.effect) {
      case fault_effect::fail:
        struck_.back().error = fault.error;
        return fault.error;
      case fault_effect::short_transfer:
        // A count of 7 becomes 3, but 1 stays 1: a read of 0 bytes would look like the end of the
        // file.
        if (count > 1) count /= 2;
        return 0;
      case fault_effect::interrupt:
        interrupted_last = true;
        return EINTR;
      case fault_effect::kill:
#ifdef SIGKILL
        // SIGKILL cannot be caught, so no destructor or exit handler tidies up first; abort serves
        // where the signal is not defined.
        std::raise(SIGKILL);
#endif
        std::abort();
    }
  }
  return 0;
}

void file_faults::opened(int fd, const char* path) {
  std::lock_guard lock(mutex_);
  // Assigning replaces an old path when the system gives the same descriptor number again.
  open_[fd] = path;
}

void file_faults::closing(int fd) {
  std::lock_guard lock(mutex_);
  open_.erase(fd);
}

}  // namespace star290::testing
