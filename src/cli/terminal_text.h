// The texts the command line composes for people: the progress line cut to
// the terminal's width, the dated progress line of a batch log, and I/O
// errors with their path and a hint.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/error_words.h"
#include "io/io_error.h"
#include "numbers/readable.h"  // folded lists and durations, as the window shows them too

namespace star290::cli {

// Where a run stands, as the progress displays show it.
struct progress_view {
  // What the run's last progress report told; nothing before the first.
  bool shown = false;
  std::string from;   // the pass's magnitudes: "12.3"
  std::string to;     // "12.4"
  bool zone = false;  // the input is a UCAC4 zone, else a Tycho-2 file
  std::string input;  // its name: "z417", "tyc2.dat.05"
  std::int64_t stars_done = 0;
  std::int64_t uc4_stars = 0;

  double share = 0.0;                  // 0 to 1, of the whole run
  double elapsed = 0.0;                // seconds since the run started
  std::optional<double> seconds_left;  // the run's estimate, once it has shown its pace
  double stars_per_second = 0.0;
  int pass = 0;  // 1-based; 0 before the first
  int passes = 0;
};

// One line of at most width - 1 characters (the last column is left free so
// that no terminal wraps it): as much of where the run stands as fits, the
// share done, the time left and the rate; less detail the narrower the
// terminal.
std::string progress_line(const progress_view& view, std::size_t width);

// A line for a log that is not a terminal: the time stamp, the share done,
// the time left and the pass, such as
// "2026-12-15 09:30:01 12.3% done, 0:42 left, pass 2 of 8, Now doing magnitude: 1.0 to 2.0".
std::string dated_progress_line(const progress_view& view, const std::string& stamp);

// The hints of a place to write chosen with a command line option
// ("choose another folder with --output-dir"); without an option, the hints
// name none.
write_place_hints chosen_with(const std::string& option);

// The error a user reads for an I/O error that ended a command: what was
// being done, the path, the error's own text, a plain reason and what to do,
// in the words words_for gives, such as "cannot write out/result.txt: File
// access denied (read-only file system); choose another folder with
// --output-dir."
std::string io_error_report(const io_error& error, const write_place_hints& place);
// The same line from words a caller has adjusted.
std::string error_report(const error_words& words);

}  // namespace star290::cli

namespace star290::cli {

// The candidate closest to what was typed, for "did you mean" hints: at most
// two edits away, or one the typed text starts; empty when none is close.
std::string nearest_name(const std::string& typed, const std::vector<std::string>& candidates);

// How many characters (UTF-8 code points) a text holds.
std::size_t character_count(const std::string& text);

// Help text wrapped at word boundaries so that no line reaches the last of
// `width` columns. A line continues under its own text: an option's or a
// subcommand's description under the description's column (or half way
// across a terminal too narrow for that), any other line under its first
// word.
std::string wrapped_help(const std::string& text, std::size_t width);

}  // namespace star290::cli
