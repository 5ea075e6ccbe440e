// Loading a Tycho-2 text file as a list of lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/io_error.h"

namespace star290 {

// The line list of the Tycho-2 file being converted and the index of its next
// line to parse. Each line holds one byte per UTF-16 code unit of the decoded
// text (non-ASCII code units become '?'), so columns count as in the text.
struct tycho_line_list {
  std::vector<std::string> tycho_lines;
  std::int32_t tycho_line_index = 0;
};

// Splits decoded text into lines at CR LF, lone CR and lone LF; a last line
// without an end counts, a final line end adds no empty line. The byte-order
// mark (UTF-8, UTF-16 LE, UTF-16 BE, tested in this order) selects the
// decoding; without one the bytes are taken as Latin-1. Invalid UTF-8 after
// the mark fails.
bool split_tycho_text(std::string_view bytes, std::vector<std::string>& lines);

// Replaces the list by the file's lines and sets tycho_line_index to 0. When
// the file is missing, its gzip or bzip2 form (path + ".gz", ".bz2") is read
// instead; damaged compressed data fails like an unreadable file. On
// failure the list is left empty (the caller beeps and shows the error) and
// the problem names `path`.
read_problem load_tycho_file(const std::string& path, tycho_line_list& list);

}  // namespace star290
