#include "tycho2/tycho_file.h"

#include <emmintrin.h>

#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>

#include "io/compressed_input.h"
#include "io/input_file.h"
#include "io/io_error.h"

namespace star290 {

static_assert(std::forward_iterator<tycho_lines::iterator>);

namespace {

// Decodes a text where it lies into lines, one byte per UTF-16 code unit.
// Whatever is read from the text is read before anything is written over it:
// every step writes no more bytes than it has consumed, and the writing
// starts no later than the reading.
class line_splitter {
 public:
  line_splitter(std::string& text, std::vector<std::size_t>& ends)
      : text_(text.data()), ends_(ends) {}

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
    text_[written_++] = unit < 0x80 ? static_cast<char>(unit) : '?';
  }

  // The run of `count` ASCII characters without line ends at `from`.
  void put_plain(std::size_t from, std::size_t count) {
    if (count == 0) return;
    after_cr_ = false;
    // Once a line end or a longer character has been taken out, the text
    // moves down to close the gap; the regions may overlap.
    if (from != written_) std::memmove(text_ + written_, text_ + from, count);
    written_ += count;
  }

  // A last line without a line end still counts; a final line end adds none.
  void finish() {
    if (written_ != line_begin()) end_line();
  }

  // The length of the decoded text.
  std::size_t written() const { return written_; }

 private:
  std::size_t line_begin() const { return ends_.empty() ? 0 : ends_.back(); }
  void end_line() { ends_.push_back(written_); }

  char* text_;
  std::vector<std::size_t>& ends_;
  std::size_t written_ = 0;
  bool after_cr_ = false;
};

bool is_plain(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x80 && b != '\r' && b != '\n';
}

// The index of the first byte from `i` on that is not plain (CR, LF or not
// ASCII), or bytes.size(). The text is scanned sixteen bytes at a time with
// SSE2, which every x86-64 processor has (the program needs the x87 unit of
// one anyway).
std::size_t end_of_plain_run(std::string_view bytes, std::size_t i) {
  const std::size_t n = bytes.size();
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(block, lf), _mm_cmpeq_epi8(block, cr));
    // The high bit of each byte: set for a line end and for a byte that is not ASCII.
    const int marks = _mm_movemask_epi8(_mm_or_si128(block, ends));
    if (marks != 0)
      return i + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(marks)));
  }
  while (i < n && is_plain(bytes[i])) ++i;
  return i;
}

void split_single_bytes(std::string_view bytes, line_splitter& out) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const std::size_t run_end = end_of_plain_run(bytes, i);
    out.put_plain(i, run_end - i);
    i = run_end;
    if (i < bytes.size()) out.put_unit(static_cast<unsigned char>(bytes[i++]));
  }
}

// bytes: the text after its mark at `start`.
void split_utf16(std::string_view bytes, std::size_t start, bool little_endian,
                 line_splitter& out) {
  // An odd trailing byte is not a code unit and is dropped.
  for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
    const auto b0 = static_cast<unsigned char>(bytes[i]);
    const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
    out.put_unit(static_cast<std::uint32_t>(little_endian ? (b1 << 8) | b0 : (b0 << 8) | b1));
  }
}

// Strict UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF)
// from `start` on. Returns false at the first invalid sequence.
bool split_utf8(std::string_view bytes, std::size_t start, line_splitter& out) {
  const std::size_t n = bytes.size();
  std::size_t i = start;
  auto byte_at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  auto continuation = [&](std::size_t k, unsigned lo, unsigned hi) {
    return k < n && byte_at(k) >= lo && byte_at(k) <= hi;
  };
  while (i < n) {
    const unsigned b = byte_at(i);
    if (b < 0x80) {
      const std::size_t run_end = end_of_plain_run(bytes, i);
      if (run_end == i) {
        out.put_unit(b);
        ++i;
      } else {
        out.put_plain(i, run_end - i);
        i = run_end;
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
      // A character beyond U+FFFF is a surrogate pair: two code units, from
      // four bytes.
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

void tycho_lines::release() {
  std::string().swap(text_);
  std::vector<std::size_t>().swap(ends_);
}

bool split_tycho_text(std::string text, tycho_lines& lines) {
  lines.release();
  std::vector<std::size_t> ends;
  line_splitter out(text, ends);
  const std::string_view bytes = text;
  if (starts_with(bytes, "\xEF\xBB\xBF")) {
    if (!split_utf8(bytes, 3, out)) return false;
  } else if (starts_with(bytes, "\xFF\xFE")) {
    split_utf16(bytes, 2, true, out);
  } else if (starts_with(bytes, "\xFE\xFF")) {
    split_utf16(bytes, 2, false, out);
  } else {
    split_single_bytes(bytes, out);
  }
  out.finish();
  // Shortening keeps the buffer where it is: no copy of the text is made.
  text.resize(out.written());
  lines.text_ = std::move(text);
  lines.ends_ = std::move(ends);
  return true;
}

read_problem load_tycho_file(const std::string& path, tycho_lines& lines) {
  // Release the previous file first: only one file is held at a time.
  lines.release();
  read_problem problem;
  try {
    std::string bytes;
    problem = read_input_bytes(path, bytes);
    if (!problem && !split_tycho_text(std::move(bytes), lines))
      problem = input_problem{path, 0, "Invalid UTF-8 text"};
  } catch (const std::bad_alloc&) {
    problem = input_problem{path, ENOMEM, "Out of memory"};
  }
  if (problem) lines.release();
  return problem;
}

}  // namespace star290
