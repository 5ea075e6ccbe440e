// The host of the command line: settings from the flags, progress on stderr,
// questions on the terminal, and Ctrl-C (console::stop_ways) as the stop key.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/terminal_text.h"
#include "run/host.h"

namespace star290::cli {

// Every window setting, as the flags give it, and how the terminal shows the run.
struct convert_settings {
  run_settings run;  // the command line sets each from its flags
  bool assume_yes = false;
  bool quiet = false;  // no progress display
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

  // The flags cannot change while the run goes on.
  void refresh(run_settings&, settings_moment) override {}

  bool answer(const question& asked) override;
  void on_pass_begun(const pass_begun& event) override;
  void on_progress(const progress_shown& event) override;
  void on_message(const run_message& event) override;
  void on_work_done(const work_done& event) override;
  void on_log_written(const log_written& event) override;
  void on_pass_ended(const pass_ended& event) override;
  void on_run_ended(const run_ended& event) override;

  // A terminal has no window whose events wait.
  void process_pending_events() override {}
  bool key_held(control_key key) override;
  void sleep_ms(int milliseconds) override;
  void beep() override;
  local_time_texts local_time() override;
  std::string decimal_separator() override;
  std::string power_off() override;

  // Ends the progress line so that later output starts on a line of its own.
  void finish_progress();
  // After the run, however it ended: what the inputs could not give, once,
  // folded.
  void finish();
  // What the database lacks ("the stars of 601 missing input files"), or
  // nothing when the run took everything from its inputs.
  std::string lacking() const;
  // After a completed run with --power-off: the result line, when no message
  // showed it, and why the computer stays on, when it does.
  void report_power_off();

 private:
  void tick();
  void redraw();
  void print_dated(const std::string& text);
  progress_view view() const;
  std::size_t width();

  convert_settings settings_;
  terminal_io io_;
  console::user_region region_;  // the user's regional settings, for the log
  std::string dash_ = "-";       // between the ends of a range of file names
  progress_view shown_;          // what the progress display shows, time aside
  std::string pass_from_;        // the current pass's magnitudes
  std::string pass_to_;
  bool line_open_ = false;
  int quarter_dated_ = 0;  // the last quarter of the run a dated line was printed in
  bool beeped_ = false;
  std::size_t width_ = 80;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point last_draw_;
  std::chrono::steady_clock::time_point last_dated_;
  std::optional<double> left_at_report_;  // the time left the run last reported
  std::chrono::steady_clock::time_point last_report_;
  std::vector<input_loss> losses_;  // as the run last told them
  bool losses_told_ = false;
  bool completed_ = false;
  std::string ready_line_;
  bool ready_shown_ = false;
  bool power_off_asked_ = false;
  std::string power_off_result_;
  std::int32_t stars_done_ = 0;
};

// Installs the handlers of console::stop_ways that make the run stop at the end of
// the current input file.
void install_stop_signals();

// Why a completed run with --power-off left the computer on, or nothing when
// it was switched off: power_off_asked tells whether the run asked the system
// (only after more than 100 stars), result is what the system answered.
std::string power_off_note(bool power_off_asked, const std::string& result,
                           std::int64_t stars_done);

}  // namespace star290::cli
