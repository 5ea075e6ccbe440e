// The window's side of a conversion run, for any toolkit: the settings read
// from the controls (and again at the moments the run reads them), the run's
// events shown in the controls and boxes through a window_view.
//
// A run tells its progress once per input file, which is thousands of times
// a second on a small catalogue. The window draws at a human's pace instead:
// what the run shows is kept, and drawn with the window's pending events at
// most once every `pace` (about ten times a second). Before every box, in a
// pause and at the run's end the latest state is drawn at once, so the window
// always ends on what the run showed last.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "window/lost_inputs.h"
#include "window/window_view.h"

namespace star290::window {

// The share, percentage, time left and rate a progress row shows. done: the
// share and the run's estimate of the time left at this moment
// (run/work_meter.h); elapsed: seconds since the run began; finished: the run
// has completed.
progress_figures figures_for(const work_done& done, double elapsed, std::int64_t stars_done,
                             bool finished);

class window_host : public host {
 public:
  static constexpr std::chrono::milliseconds pace{100};

  // The view must outlive the host.
  explicit window_host(window_view& view);

  // The run's settings as the controls show them now; folders with "~"
  // expanded.
  run_settings settings() const;
  void refresh(run_settings& settings, settings_moment moment) override;

  // A run begins, writing to `output_folder` (absolute, shown in the
  // completion's details).
  void begin(const std::string& output_folder);
  // Draws what is not drawn yet: after a run has ended however it ended.
  void draw();
  // The window is being closed: the run is told that F4 and F8 are held, so
  // that it ends at the end of its current input file, a pause included.
  void request_close() { closing_ = true; }
  bool closing() const { return closing_; }

  void on_run_begun(const run_begun& event) override;
  void on_epoch_checked(const epoch_checked& event) override;
  bool answer(const question& asked) override;
  void on_progress(const progress_shown& event) override;
  void on_input_skipped(const input_skipped& event) override;
  void on_state(const state_shown& event) override;
  void on_message(const run_message& event) override;
  void on_work_done(const work_done& event) override;
  void on_run_ended(const run_ended& event) override;

  void process_pending_events() override;
  bool key_held(control_key key) override;
  bool end_requested() override { return closing_; }
  void sleep_ms(int milliseconds) override;
  void beep() override { view_.beep(); }
  local_time_texts local_time() override { return view_.local_time(); }
  std::string decimal_separator() override { return view_.decimal_separator(); }
  std::string power_off() override { return view_.power_off(); }

 private:
  // A text the run has shown, drawn when the pace allows.
  struct shown_text {
    std::string text;
    bool drawn = true;
    void set(std::string_view now) {
      if (now == text) return;
      text.assign(now);
      drawn = false;
    }
  };

  std::string folder_text(text_box box) const;
  // The controls a run reads again, as they were when last read.
  const run_settings& controls();
  double elapsed() const;
  void show_completion(const run_ended& event);

  window_view& view_;
  bool closing_ = false;
  std::string output_folder_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point next_draw_;
  shown_text caption_;
  shown_text status_bar_;
  shown_text state_;
  std::optional<colour> state_colour_;  // not drawn yet
  work_done work_;                      // as the run last reported it
  std::chrono::steady_clock::time_point work_reported_;
  std::int64_t stars_done_ = 0;
  bool finished_ = false;
  bool progress_drawn_ = true;
  bool power_down_at_completion_ = false;
  // On the window's one thread the controls change only while the window
  // processes its events or shows a box: they are read again after that,
  // not for each of the run's thousands of refreshes in between.
  run_settings controls_;
  bool controls_stale_ = true;
};

}  // namespace star290::window
