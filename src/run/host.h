// The host: everything a conversion run needs from the world outside the
// library. The window, the terminal and the tests each implement it.
//
// Settings are read live, at the moments the run reads them, so that a change
// made while the host processes pending events takes effect at the next read.
#pragma once

#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>

#include "numbers/pass_plan.h"
#include "numbers/time_stamp.h"

namespace star290 {

enum class control_key { f4, f7, f8 };
enum class colour { window, red, black };  // window: the system's window colour
enum class message_icon { warning, error, information };

class host {
 public:
  virtual ~host() = default;

  // Live settings.
  virtual bool tycho2_selected() = 0;
  virtual bool ucac4_selected() = 0;
  virtual std::string tycho2_folder() = 0;
  virtual std::string ucac4_folder() = 0;
  virtual std::string epoch_text() = 0;
  virtual std::int32_t spinner_position() = 0;  // 20..234
  virtual std::string magnitude_edit_text() = 0;
  virtual std::string abbreviation() = 0;
  virtual bool short_records() = 0;
  virtual sort_choice sorting() = 0;
  virtual bool power_down_enabled() = 0;

  // Displays.
  virtual void set_run_state(const std::string& text) = 0;  // status1
  virtual void set_run_state_colour(colour c) = 0;
  virtual void set_epoch_colour(colour c) = 0;
  virtual void set_status_bar(const std::string& text) = 0;
  virtual void set_caption(const std::string& text) = 0;
  virtual void process_pending_events() = 0;

  // A modal Yes/No question with the warning icon; true for Yes.
  virtual bool ask_yes_no(const std::string& text, const std::string& caption) = 0;
  // A message box owned by the main window with an OK button.
  virtual void show_message(const std::string& text, const std::string& caption,
                            message_icon icon) = 0;
  // The completion message, with the information icon. A front end may add
  // where the database went.
  virtual void show_completion(const std::string& text, const std::string& caption) {
    show_message(text, caption, message_icon::information);
  }

  // Environment.
  virtual bool key_held(control_key key) = 0;
  // The program is being ended (its window closed): a pause ends as a stop.
  virtual bool end_requested() { return false; }
  virtual void sleep_ms(int milliseconds) = 0;
  virtual void beep() = 0;
  virtual local_time_texts local_time() = 0;
  virtual std::string decimal_separator() = 0;
  // Requests a forced power-off: "Shutdown Initiated", "Shutdown failed with
  // <code>", or an empty text when the right to shut down is not granted.
  virtual std::string power_off() = 0;

  // An input file that could not be read (besides the beep). Front ends may
  // tell the user; the run goes on.
  virtual void input_unreadable(const std::string& /*path*/, const std::string& /*reason*/) {}
  // An area file whose header did not fit (the disk is full), just before the
  // header-write error box. Front ends may name the file; the run ends.
  virtual void area_file_unwritable(const std::string& /*path*/, const std::string& /*reason*/) {}
  // Where the run stands: pass (1-based) of about pass_estimate passes, and
  // input file (1-based) of files_per_pass. For progress displays only.
  virtual void progress_point(int /*pass*/, int /*pass_estimate*/, int /*file*/,
                              int /*files_per_pass*/) {}
  // The share of the run's work done, 0 to 1: it grows with the time the
  // work takes, never goes back, and reaches 1 when the last pass has ended.
  // For progress displays only.
  virtual void work_done(double /*share*/) {}
  // A line the run has just written to its log.
  virtual void log_line(const std::string& /*text*/) {}
};

// Ending the program at once: a No answer, or the stop key. Not an error; the
// front end ends the process (exit code 0 in the window).
enum class end_reason { answered_no, stop_key };
struct program_ended {
  end_reason reason;
};

}  // namespace star290
