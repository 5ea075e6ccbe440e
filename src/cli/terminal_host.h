// The host of the command line: settings from the flags, progress on stderr,
// questions on the terminal, and Ctrl-C or SIGTERM as the stop key.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/console.h"
#include "run/host.h"

namespace star290::cli {

// Every window setting, as the flags give it, and how the terminal shows the run.
struct convert_settings {
  bool tycho2 = false;
  bool ucac4 = false;
  std::string tycho2_dir;
  std::string ucac4_dir;
  std::string epoch = "2017";
  std::int32_t spinner = 180;
  std::string magedit = "180";
  std::string abbreviation;
  bool short_records = true;
  sort_choice sorting = sort_choice::none;
  bool power_down = false;
  bool assume_yes = false;
  std::string output_dir = ".";  // named in the overwrite question
  bool quiet = false;            // no progress display
};

// Where the terminal host writes and what it asks of the system; the
// defaults are the process's own, tests hand in their own.
struct terminal_io {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool err_is_terminal = false;
  std::size_t fixed_width = 0;  // 0: the terminal's width, followed on resize
  std::function<std::string()> power_off;
  // The process's stdout and stderr, the real power-off.
  static terminal_io process();
};

class terminal_host : public host {
 public:
  explicit terminal_host(convert_settings settings, terminal_io io = terminal_io::process());
  ~terminal_host() override;
  terminal_host(const terminal_host&) = delete;
  terminal_host& operator=(const terminal_host&) = delete;

  bool tycho2_selected() override { return settings_.tycho2; }
  bool ucac4_selected() override { return settings_.ucac4; }
  std::string tycho2_folder() override { return settings_.tycho2_dir; }
  std::string ucac4_folder() override { return settings_.ucac4_dir; }
  std::string epoch_text() override { return settings_.epoch; }
  std::int32_t spinner_position() override { return settings_.spinner; }
  std::string magnitude_edit_text() override { return settings_.magedit; }
  std::string abbreviation() override { return settings_.abbreviation; }
  bool short_records() override { return settings_.short_records; }
  sort_choice sorting() override { return settings_.sorting; }
  bool power_down_enabled() override { return settings_.power_down; }

  void set_run_state(const std::string&) override {}
  void set_run_state_colour(colour) override {}
  void set_epoch_colour(colour) override {}
  void set_status_bar(const std::string& text) override;
  void set_caption(const std::string&) override {}  // the status bar shows the same text
  void process_pending_events() override {}
  bool ask_yes_no(const std::string& text, const std::string& caption) override;
  void show_message(const std::string& text, const std::string& caption,
                    message_icon icon) override;
  bool key_held(control_key key) override;
  void sleep_ms(int milliseconds) override;
  void beep() override;
  local_time_texts local_time() override;
  std::string decimal_separator() override;
  std::string power_off() override;
  void input_unreadable(const std::string& path, const std::string& reason) override;
  void area_file_unwritable(const std::string& path, const std::string& reason) override;
  void progress_point(int pass, int pass_estimate, int file, int files_per_pass) override;
  void work_done(double share) override;
  void log_line(const std::string& text) override;

  // Ends the progress line so that later output starts on a line of its own.
  void finish_progress();
  // After the run, however it ended: the inputs not yet reported and, when
  // any were skipped, one line summing them up.
  void finish();
  // After a completed run with --power-off: the result line, when no message
  // showed it, and why the computer stays on, when it does.
  void report_power_off();

 private:
  void tick();
  void redraw();
  void print_dated(const std::string& text);
  void report_skipped();
  std::size_t width();

  convert_settings settings_;
  terminal_io io_;
  console::user_region region_;  // the user's regional settings, for the log
  std::string dash_ = "-";       // between the ends of a range of file names
  std::string status_;
  double done_share_ = 0.0;
  int pass_ = 0;
  int passes_ = 0;
  bool line_open_ = false;
  bool beeped_ = false;
  std::size_t width_ = 80;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point last_draw_;
  std::string unwritable_;  // "<path>: <reason>" of an area file whose header did not fit
  std::chrono::steady_clock::time_point last_dated_;
  std::map<std::string, std::string> skipped_;  // every input skipped: path, reason
  std::vector<std::string> unreported_;         // the paths not yet told
  std::string ready_line_;
  bool ready_shown_ = false;
  bool power_off_asked_ = false;
  std::string power_off_result_;
};

// Installs the SIGINT/SIGTERM handlers that make the run stop at the end of
// the current input file.
void install_stop_signals();

// Why a completed run with --power-off left the computer on, or nothing when
// it was switched off: power_off_asked tells whether the run asked the system
// (only after more than 100 stars), result is what the system answered.
std::string power_off_note(bool power_off_asked, const std::string& result,
                           std::int64_t stars_done);

}  // namespace star290::cli
