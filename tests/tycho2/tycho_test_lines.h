// Catalogue lines for the Tycho-2 tests: real main-file lines from the
// checked-in head of tyc2.dat.00, and fields placed at their columns.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace star290::testing {

// Line n (1-based) of tests/data/tyc2.dat.00.head, 206 characters.
inline std::string main_head_line(std::size_t n) {
  const std::string text = read_text(test_data_dir() / "tyc2.dat.00.head");
  std::size_t start = 0;
  for (std::size_t i = 1; i < n; ++i) start = text.find('\n', start) + 1;
  return text.substr(start, text.find('\n', start) - start);
}

// Writes text into the line from 1-based column on, padding with blanks.
inline std::string place(std::string line, std::size_t column, std::string_view text) {
  if (line.size() < column - 1 + text.size()) line.resize(column - 1 + text.size(), ' ');
  line.replace(column - 1, text.size(), text);
  return line;
}

struct placed_field {
  std::size_t column;
  std::string_view text;
};

// A line of blanks of the given length with the fields placed on it.
inline std::string line_of(std::size_t length, std::initializer_list<placed_field> fields) {
  std::string line(length, ' ');
  for (const placed_field& f : fields) line = place(line, f.column, f.text);
  return line;
}

// The text right-aligned in a field of the given width.
inline std::string right(std::string_view text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + std::string(text);
}

// A supplement line in the published layout (122 characters), each number
// right-aligned in its field as in the catalogue.
inline std::string supplement_line(std::string_view tyc, std::string_view ra, std::string_view dec,
                                   std::string_view pm_ra, std::string_view pm_dec,
                                   std::string_view bt, std::string_view vt) {
  return line_of(122, {{1, tyc},
                       {13, "|H|"},
                       {16, right(ra, 12)},
                       {28, "|"},
                       {29, right(dec, 12)},
                       {41, "|"},
                       {42, right(pm_ra, 7)},
                       {49, "|"},
                       {50, right(pm_dec, 7)},
                       {57, "|"},
                       {84, right(bt, 6)},
                       {90, "|"},
                       {97, right(vt, 6)},
                       {103, "|"}});
}

}  // namespace star290::testing
