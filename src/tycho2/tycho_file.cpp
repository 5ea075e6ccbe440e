#include "tycho2/tycho_file.h"

#include <cerrno>
#include <cstddef>
#include <new>

#include "io/compressed_input.h"
#include "io/input_file.h"
#include "io/io_error.h"

namespace star290 {
namespace {

// Collects decoded UTF-16 code units, one byte each, into lines.
class line_splitter {
 public:
  explicit line_splitter(std::vector<std::string>& lines) : lines_(lines) {}

  void put_unit(std::uint32_t unit) {
    if (unit == '\n') {
      // The LF of a CR LF pair: the CR has already ended the line.
      if (after_cr_) {
        after_cr_ = false;
        return;
      }
      end_line();
      return;
    }
    after_cr_ = unit == '\r';
    if (after_cr_) {
      end_line();
      return;
    }
    // Every code unit keeps its own column; only ASCII can be part of a field.
    current_.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
  }

  // A run of ASCII characters without line ends.
  void put_plain(std::string_view run) {
    if (run.empty()) return;
    after_cr_ = false;
    current_.append(run);
  }

  // A last line without a line end still counts; a final line end adds none.
  void finish() {
    if (!current_.empty()) end_line();
  }

 private:
  void end_line() {
    // A copy sized to the line; current_ keeps its capacity for the next one.
    lines_.emplace_back(current_);
    current_.clear();
  }

  std::vector<std::string>& lines_;
  std::string current_;
  bool after_cr_ = false;
};

bool is_plain(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x80 && b != '\r' && b != '\n';
}

// The length of the run of plain characters at the start of bytes.
std::size_t plain_run(std::string_view bytes) {
  std::size_t n = 0;
  while (n < bytes.size() && is_plain(bytes[n])) ++n;
  return n;
}

void split_single_bytes(std::string_view bytes, line_splitter& out) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t run = plain_run(bytes.substr(i));
    out.put_plain(bytes.substr(i, run));
    i += run;
    if (i < bytes.size()) out.put_unit(static_cast<unsigned char>(bytes[i++]));
  }
}

void split_utf16(std::string_view bytes, bool little_endian, line_splitter& out) {
  // An odd trailing byte is not a code unit and is dropped.
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    out.put_unit(static_cast<std::uint32_t>(little_endian ? (b1 << 8) | b0 : (b0 << 8) | b1));
  }
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
// Returns false at the first invalid sequence.
bool split_utf8(std::string_view bytes, line_splitter& out) {
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  auto byte_at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  auto continuation = [&](std::size_t k, unsigned lo, unsigned hi) {
    return k < n && byte_at(k) >= lo && byte_at(k) <= hi;
  };
  while (i < n) {
    const unsigned b = byte_at(i);
    if (b < 0x80) {
      const std::size_t run = plain_run(bytes.substr(i));
      if (run == 0) {
        out.put_unit(b);
        ++i;
      } else {
        out.put_plain(bytes.substr(i, run));
        i += run;
      }
    } else if (b >= 0xC2 && b <= 0xDF) {
      if (!continuation(i + 1, 0x80, 0xBF)) return false;
      out.put_unit(0x80);
      i += 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      const unsigned lo = b == 0xE0 ? 0xA0 : 0x80;
      const unsigned hi = b == 0xED ? 0x9F : 0xBF;
      if (!continuation(i + 1, lo, hi) || !continuation(i + 2, 0x80, 0xBF)) return false;
      out.put_unit(0x800);
      i += 3;
    } else if (b >= 0xF0 && b <= 0xF4) {
      const unsigned lo = b == 0xF0 ? 0x90 : 0x80;
      const unsigned hi = b == 0xF4 ? 0x8F : 0xBF;
      if (!continuation(i + 1, lo, hi) || !continuation(i + 2, 0x80, 0xBF) ||
          !continuation(i + 3, 0x80, 0xBF)) {
        return false;
      }
      // A character beyond U+FFFF is a surrogate pair: two code units.
      out.put_unit(0xD800);
      out.put_unit(0xDC00);
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

bool starts_with(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

// The bytes of the file, or of its gzip or bzip2 form when the file itself
// is missing; the problem names the file asked for.
read_problem read_input_bytes(const std::string& path, std::string& bytes) {
  read_problem problem = read_whole_file(path, bytes);
  if (problem && problem->code == ENOENT) {
    if (const auto form = find_compressed_form(path)) {
      problem = read_compressed_file(*form, bytes);
      if (problem) problem->read_path = form->path;
    }
  }
  if (problem) problem->path = path;
  return problem;
}

}  // namespace

// Fills `lines` (cleared first) from the bytes of a whole file; on invalid
// UTF-8 returns false and leaves `lines` empty.
bool split_tycho_text(std::string_view bytes, std::vector<std::string>& lines) {
  lines.clear();
  line_splitter out(lines);
  if (starts_with(bytes, "\xEF\xBB\xBF")) {
    if (!split_utf8(bytes.substr(3), out)) {
      lines.clear();
      return false;
    }
  } else if (starts_with(bytes, "\xFF\xFE")) {
    split_utf16(bytes.substr(2), true, out);
  } else if (starts_with(bytes, "\xFE\xFF")) {
    split_utf16(bytes.substr(2), false, out);
  } else {
    split_single_bytes(bytes, out);
  }
  out.finish();
  return true;
}

read_problem load_tycho_file(const std::string& path, std::vector<std::string>& tycho_lines) {
  // Release the previous file first: only one file is held at a time.
  std::vector<std::string>().swap(tycho_lines);
  read_problem problem;
  try {
    std::string bytes;
    problem = read_input_bytes(path, bytes);
    if (!problem && !split_tycho_text(bytes, tycho_lines))
      problem = input_problem{path, 0, "Invalid UTF-8 text"};
  } catch (const std::bad_alloc&) {
    problem = input_problem{path, ENOMEM, "Out of memory"};
  }
  if (problem) std::vector<std::string>().swap(tycho_lines);
  return problem;
}

}  // namespace star290
