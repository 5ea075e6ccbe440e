// The user's words for an io_error: what was being done, on which file, the
// error's own text, why in plain words and what to do. The one vocabulary of
// every face: the terminal and the window each put the same words together in
// their own form, and only the way to choose another place to write is theirs.
#pragma once

#include <string>

#include "io/io_error.h"

namespace star290 {

// How a face lets the user choose another place to write, in its hints'
// words; both empty where there is no place to choose.
struct write_place_hints {
  std::string another;   // "choose another folder with --output-dir"
  std::string writable;  // "choose a folder you may write to with --output-dir"
};

struct error_words {
  std::string doing;   // "cannot read", "cannot write", "cannot create the folder", "cannot draw"
  std::string path;    // the file or folder; empty when not known
  std::string text;    // the error's own text: "File access denied"
  std::string reason;  // why, lower case, no full stop: "read-only file system"; may be empty
  std::string hint;    // what to do, lower case, no full stop; may be empty
};

// The name an error gives the program's standard output, which is no file in
// a folder.
inline constexpr const char* standard_output_name = "the standard output";

// The words for `error`. Reasons may name the folder the file is in, and a
// record cut short is measured against the file's size now.
error_words words_for(const io_error& error, const write_place_hints& place);

}  // namespace star290
