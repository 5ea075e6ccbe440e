// A whole Tycho-2 file of arbitrary bytes: byte-order marks, invalid UTF-8,
// odd UTF-16 lengths, every mix of CR and LF. It is split as text, loaded
// from an in-memory file through load_tycho_file, and swept by both line
// readers to the end of the list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "numbers/magnitude_window.h"
#include "tycho2/tycho_file.h"
#include "tycho2/tycho_reader.h"

namespace star290::fuzz {
namespace {

// The lines of text without a byte-order mark, one character per byte.
std::vector<std::string> plain_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string current;
  bool ended = true;  // nothing since the last line end
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      ended = true;
      if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
      continue;
    }
    current.push_back(static_cast<unsigned char>(c) < 0x80 ? c : '?');
    ended = false;
  }
  if (!ended) lines.push_back(current);
  return lines;
}

bool starts_with(std::string_view bytes, std::string_view mark) {
  return bytes.substr(0, mark.size()) == mark;
}

bool is_ascii(std::string_view bytes) {
  for (const char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

void check_lines(const std::vector<std::string>& lines, std::size_t byte_count) {
  FUZZ_CHECK(lines.size() <= byte_count);
  for (const std::string& line : lines) {
    for (const char c : line) {
      FUZZ_CHECK(c != '\r' && c != '\n');
      FUZZ_CHECK(static_cast<unsigned char>(c) < 0x80);
    }
  }
}

// Both readers take every line exactly once, however the lines look.
void sweep(const tycho_line_list& lines, bool main_file) {
  tycho_reader reader{tycho_decoder{2017.0}};
  tycho_line_list& list = reader.list;
  list = lines;
  const magnitude_window window{-2.0, 25.4};
  double ra = 0.0, dec = 0.0;
  std::int32_t mag10 = 0, tyc1 = 0, tyc2 = 0, tyc3 = 0;
  while (static_cast<std::size_t>(list.tycho_line_index) < list.tycho_lines.size()) {
    const std::int32_t before = list.tycho_line_index;
    const bool delivered =
        main_file ? read_tycho_main_star(reader, ra, dec, mag10, tyc1, tyc2, tyc3, window)
                  : read_tycho_supplement_star(reader, ra, dec, mag10, tyc1, tyc2, tyc3, window);
    FUZZ_CHECK(list.tycho_line_index > before);
    if (delivered) FUZZ_CHECK(window.contains(mag10));
  }
}

}  // namespace
}  // namespace star290::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace star290;
  using namespace star290::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  std::vector<std::string> lines;
  const bool decoded = split_tycho_text(bytes, lines);
  check_lines(lines, size);
  if (!decoded) FUZZ_CHECK(lines.empty());

  const bool utf8 = starts_with(bytes, "\xEF\xBB\xBF");
  const bool utf16 = starts_with(bytes, "\xFF\xFE") || starts_with(bytes, "\xFE\xFF");
  if (!utf8 && !utf16) FUZZ_CHECK(decoded && lines == plain_lines(bytes));
  if (utf8 && is_ascii(bytes.substr(3)))
    FUZZ_CHECK(decoded && lines == plain_lines(bytes.substr(3)));

  // Loading the same bytes from a file gives the same list, from index 0.
  tycho_line_list list;
  list.tycho_lines = {"left over from the file before"};
  list.tycho_line_index = 7;
  const memory_file file(bytes);
  const read_problem problem = load_tycho_file(file.path(), list);
  FUZZ_CHECK(!problem == decoded);
  if (problem) FUZZ_CHECK(!problem->reason.empty() && problem->path == file.path());
  FUZZ_CHECK(list.tycho_lines == lines);
  FUZZ_CHECK(list.tycho_line_index == 0);

  sweep(list, true);
  sweep(list, false);
  return 0;
}
