// A whole Tycho-2 file of arbitrary bytes: byte-order marks, invalid UTF-8,
// odd UTF-16 lengths, every mix of CR and LF. It is split as text, loaded
// from an in-memory file through load_tycho_file, and decoded whole as a
// main file and as a supplement.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "numbers/magnitude_window.h"
#include "stardb/area_format.h"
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

std::vector<std::string> strings_of(const tycho_lines& lines) {
  return {lines.begin(), lines.end()};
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

// Counts the stars a reader hands over and checks each.
struct star_count final : star_sink {
  std::size_t stars = 0;
  bool take(const decoded_star& star) override {
    FUZZ_CHECK(magnitude_writable(star.mag10));
    FUZZ_CHECK((star.tag & ~label_bit) < area_names.size());
    ++stars;
    return true;
  }
};

// The file decoded whole as a main file and as a supplement hands over one
// star for every line whose parse gives a writable magnitude, whatever the
// lines look like.
void decode(const std::string& path, const std::vector<std::string>& lines, bool main_file) {
  const tycho_decoder decoder{2017.0};
  const tycho_file_kind kind = main_file ? tycho_file_kind::main : tycho_file_kind::supplement;
  std::size_t expected = 0;
  tycho_star parsed;
  for (const std::string& line : lines) {
    if (decoder.parse_line(line, kind, parsed) && parsed.mag10 && magnitude_writable(*parsed.mag10))
      ++expected;
  }
  tycho_reader reader(decoder);
  star_count count;
  const std::size_t input = main_file ? 2 : 0;
  FUZZ_CHECK(!reader.decode(input, path, record_type::standard_record, count));
  FUZZ_CHECK(count.stars == expected);
}

}  // namespace
}  // namespace star290::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace star290;
  using namespace star290::fuzz;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  tycho_lines split;
  const bool decoded = split_tycho_text(std::string(bytes), split);
  const std::vector<std::string> lines = strings_of(split);
  check_lines(lines, size);
  if (!decoded) FUZZ_CHECK(lines.empty());

  const bool utf8 = starts_with(bytes, "\xEF\xBB\xBF");
  const bool utf16 = starts_with(bytes, "\xFF\xFE") || starts_with(bytes, "\xFE\xFF");
  if (!utf8 && !utf16) FUZZ_CHECK(decoded && lines == plain_lines(bytes));
  if (utf8 && is_ascii(bytes.substr(3)))
    FUZZ_CHECK(decoded && lines == plain_lines(bytes.substr(3)));

  // Loading the same bytes from a file gives the same list.
  tycho_lines loaded;
  FUZZ_CHECK(split_tycho_text("left over from the file before", loaded));
  const memory_file file(bytes);
  const read_problem problem = load_tycho_file(file.path(), loaded);
  FUZZ_CHECK(!problem == decoded);
  if (problem) FUZZ_CHECK(!problem->reason.empty() && problem->path == file.path());
  FUZZ_CHECK(strings_of(loaded) == lines);

  if (decoded) {
    decode(file.path(), lines, true);
    decode(file.path(), lines, false);
  }
  return 0;
}
