// Loading a Tycho-2 text file as a list of lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "io/io_error.h"

namespace star290 {

// Splits decoded text into lines at CR LF, lone CR and lone LF; a last line
// without an end counts, a final line end adds no empty line. The byte-order
// mark (UTF-8, UTF-16 LE, UTF-16 BE, tested in this order) selects the
// decoding; without one the bytes are taken as Latin-1. Invalid UTF-8 after
// the mark fails.
bool split_tycho_text(std::string_view bytes, std::vector<std::string>& lines);

// Replaces tycho_lines by the file's lines, one byte per UTF-16 code unit of
// the decoded text (non-ASCII code units become '?'), so that columns count
// as in the text. When the file is missing, its gzip or bzip2 form (path +
// ".gz", ".bz2") is read instead; damaged compressed data fails like an
// unreadable file. On failure the list is left empty (the caller beeps and
// shows the error) and the problem names `path`.
read_problem load_tycho_file(const std::string& path, std::vector<std::string>& tycho_lines);

}  // namespace star290
