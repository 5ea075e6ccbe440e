/*
 * Reads files through the native layer, whose failures come back in two ways: opening returns a
 * read_problem, while a later read throws io_error. An input_file owns its descriptor, -1 meaning
 * none, and keeps the path from the open to name the file in those errors. read_whole_file turns a
 * thrown read error back into a returned problem.
 */
#include "io/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "io/native_file.h"

namespace star290 {

input_file::~input_file() { close(); }

// The source is left with -1, so its destructor closes nothing and the descriptor is closed once.
input_file::input_file(input_file&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      size_(std::exchange(other.size_, 0)),
      path_(std::move(other.path_)) {}

input_file& input_file::operator=(input_file&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::exchange(other.fd_, -1);
    size_ = std::exchange(other.size_, 0);
    path_ = std::move(other.path_);
  }
  return *this;
}

read_problem input_file::open(const std::string& path, accepting kinds) {
  close();
  const int fd = native::open_file(path, O_RDONLY);
  if (fd < 0) return last_input_problem(path);
  read_problem problem;
  native::file_status info{};
  if (native::status_of(fd, info) != 0) {
    problem = last_input_problem(path);
  } else if (S_ISDIR(info.st_mode)) {
    problem = unreadable_input(EISDIR, path);
  } else if (!S_ISREG(info.st_mode) && kinds == accepting::regular_files) {
    problem = unreadable_input(EINVAL, path);
  }
  if (problem) {
    // The problem is built before this close, which may change errno. The members are set after
    // the checks, so a refused file leaves the object closed.
    native::close_file(fd);
    return problem;
  }
  fd_ = fd;
  size_ = static_cast<std::int64_t>(info.st_size);
  path_ = path;
  return std::nullopt;
}

std::size_t input_file::read_some(void* out, std::size_t count) {
  const native::io_result n = native::read_some(fd_, out, count);
  if (n < 0) throw_last_error(path_, file_action::reading);
  return static_cast<std::size_t>(n);
}

std::size_t input_file::read_fully(void* out, std::size_t count) {
  auto* bytes = static_cast<std::uint8_t*>(out);
  std::size_t got = 0;
  while (got < count) {
    const std::size_t n = read_some(bytes + got, count - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

void input_file::close() {
  if (fd_ >= 0) native::close_file(fd_);
  fd_ = -1;
  size_ = 0;
  path_.clear();
}

std::optional<std::int64_t> regular_file_size(const std::string& path) {
  native::file_status info{};
  if (native::status_of(path, info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::int64_t>(info.st_size);
}

bool regular_file_exists(const std::string& path) { return regular_file_size(path).has_value(); }

read_problem read_whole_file(const std::string& path, std::string& bytes) {
  input_file file;
  if (read_problem problem = file.open(path, input_file::accepting::all_but_folders))
    return problem;
  // The size is a hint only: the loop reads until the end, whatever it is.
  bytes.resize(static_cast<std::size_t>(file.size()) + 1);
  std::size_t used = 0;
  try {
    for (;;) {
      // A full buffer must grow first: a read of 0 bytes would return 0 and pass for the end. With
      // the one spare byte, a file of 100 bytes finds its end in a buffer of 101 without growing;
      // a size of 0 starts at 1 byte and grows to 4098.
      if (used == bytes.size()) bytes.resize(bytes.size() * 2 + 4096);
      const std::size_t got = file.read_some(bytes.data() + used, bytes.size() - used);
      if (got == 0) break;
      used += got;
    }
  } catch (const io_error& error) {
    // A failed read drops the part already read; a failed open returned earlier, with `bytes`
    // untouched.
    bytes.clear();
    return input_problem{path, error.code(), error.what()};
  }
  bytes.resize(used);
  return std::nullopt;
}

}  // namespace star290
