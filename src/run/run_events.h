// What a run tells its front end, as typed values.
//
// Each event carries the facts a front end builds its own words from (which
// input, why it was skipped, how many area files are in the way, how the run
// ended) and, where the window shows something at that moment, the window's
// texts and colours, formatted once here so that every window shows the same.
// A front end never needs to read a text to learn what happened.
//
// Texts are views into the run's own strings, valid during the call only: a
// host that keeps one copies it.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "numbers/magnitude_window.h"

namespace star290 {

class input_losses;  // input_losses.h

enum class catalogue_id : std::uint8_t { tycho2, ucac4 };
enum class colour { window, red, black };  // window: the system's window colour
enum class message_icon { warning, error, information };

// The run has begun: result.txt has been started anew with "Started".
struct run_begun {
  std::string_view state_text;  // status1: "Running"
};

// The epoch text was read as a number, or refused (the run then ends).
struct epoch_checked {
  bool accepted = false;
  colour epoch_colour = colour::window;  // of epoch1: red when refused
};

enum class question_kind {
  first_file_missing,  // a selected catalogue's first file is not in its folder
  area_files_exist,    // the first area file exists already
};

// A question with the warning icon and Yes and No; No ends the program.
struct question {
  question_kind kind = question_kind::first_file_missing;
  catalogue_id catalogue = catalogue_id::ucac4;  // first_file_missing: whose file
  std::string_view file;    // what was looked for: "z001", "tyc2.dat.00"; or the first area file
  std::string_view folder;  // where: the catalogue's folder text, or the output folder
  std::string_view file_prefix;  // area_files_exist: the area files' prefix, "tyc_"
  int area_files_existing = 0;   // area_files_exist: how many of the 290 names are taken
  std::string_view text;         // the question box's text and caption
  std::string_view caption;
};

// A magnitude pass begins.
struct pass_begun {
  int pass = 0;    // 1-based
  int passes = 0;  // of the whole run
  magnitude_window window;
  std::string_view from_text;  // the window's ends as the progress text writes them: "-2.0"
  std::string_view to_text;    // "1.0"
};

// An input file is about to be converted in the current pass.
struct input_begun {
  catalogue_id catalogue = catalogue_id::ucac4;
  int input = 0;          // 0-based, in sweep order: the Tycho-2 file index, or zone - 1
  std::string_view name;  // "suppl_1.dat", "z001"
  std::string_view path;  // the folder text joined with the name
  int file = 0;           // 1-based place among this pass's inputs
  int files_per_pass = 0;
};

// The progress text, with the counters it shows: after every Tycho-2 file,
// before every UCAC4 zone.
struct progress_shown {
  catalogue_id catalogue = catalogue_id::ucac4;
  int input = 0;
  std::string_view name;
  std::int32_t stars_done = 0;
  std::int32_t uc4_stars = 0;
  std::string_view text;        // shown in the status bar, then in the window caption
  bool status_cleared = false;  // the UCAC4 form empties the status bar first
};

enum class skip_reason {
  missing,     // there is no file of that name
  unreadable,  // it is there but cannot be read (a folder, no permission, an I/O error)
  damaged,     // it was read, and its contents cannot be used (cut short, corrupt)
};

// An input file that gave no stars in this pass, or was found damaged part
// way (then the stars before the damage were written); the run has beeped
// and goes on.
struct input_skipped {
  catalogue_id catalogue = catalogue_id::ucac4;
  int input = 0;
  std::string_view name;
  std::string_view path;
  skip_reason why = skip_reason::missing;
  int code = 0;              // errno; 0 when the contents are at fault
  std::string_view reason;   // the error's words
  std::string_view caption;  // the window caption it sets (Tycho-2 only), else empty
  bool part_way = false;     // damaged after some records, which were written
};

// The state box status1 while the passes run: "Running" after every key
// test, and the pause's texts and colours.
struct state_shown {
  bool paused = false;
  std::string_view text;
  std::optional<colour> background;  // none: it keeps its colour
};

enum class message_kind {
  abbreviation_refused,  // the abbreviation cannot start a file name
  header_write_failed,   // an area file had no room for its header
};

// A message box owned by the main window with an OK button; the run then ends.
struct run_message {
  message_kind kind = message_kind::header_write_failed;
  std::string_view path;    // header_write_failed: the area file
  int code = 0;             // header_write_failed: errno of the short write
  std::string_view reason;  // header_write_failed: the error's words
  std::string_view text;
  std::string_view caption;
  message_icon icon = message_icon::error;
};

// A magnitude pass has ended, its line logged: what the run could not take
// from its inputs so far, one entry for every input and kind of loss.
struct pass_ended {
  int pass = 0;  // 1-based
  int passes = 0;
  const input_losses* losses = nullptr;
};

// How much of the run is behind it, for a progress bar and a time left:
// after every input file and at every pass end.
struct work_done {
  // The share of the run's time behind it, 0 to 1: never less than before,
  // and 1 once the last pass has ended.
  double share = 0.0;
  // The time the run has left, as this moment's estimate (it may grow where
  // the share stands still); nothing until the run has shown its pace, and
  // at the end.
  std::optional<double> seconds_left;
};

enum class log_line_kind { started, pass_done, ready };

// A line the run has just written to result.txt (without its time stamp).
struct log_written {
  log_line_kind kind = log_line_kind::started;
  std::string_view text;
};

enum class run_outcome {
  completed,             // every pass done; completion shown or power-off requested
  epoch_refused,         // epoch1 is not a number: it turned red
  abbreviation_refused,  // the abbreviation cannot be part of a file name
  header_write_failed,   // a header write came up short
};

// The run's end, unless an I/O error or the end of the program cut it short.
struct run_ended {
  run_outcome outcome = run_outcome::completed;
  std::int32_t stars_done = 0;
  std::int32_t uc4_stars = 0;
  // Completed: the power-off was requested (power_down and more than 100
  // stars) and answered; the status bar shows the answer instead of the
  // completion box.
  bool power_off_requested = false;
  std::string_view power_off_answer;
  std::string_view completion_text;  // the completion box: "Ready.   Stars done:<n>"
  std::string_view completion_caption;
  std::string_view state_text;  // status1 afterwards: "Finished"; empty: it keeps its text
  // Completed: what the run could not take from its inputs (input_losses.h),
  // which the database therefore lacks; null when the run ended before its passes.
  const input_losses* losses = nullptr;
};

}  // namespace star290
