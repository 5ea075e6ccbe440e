// The host: everything a conversion run needs from the world outside the
// library. The window, the terminal and the tests each implement it.
//
// Three kinds of thing cross it: the refresh of the run's settings at the
// moments a run reads them again (run_settings.h), the run's events in the
// order they happen (run_events.h), and the environment a run lives in.
#pragma once

#include <string>

#include "numbers/time_stamp.h"
#include "platform/control_key.h"
#include "run/input_losses.h"
#include "run/run_events.h"
#include "run/run_settings.h"

namespace star290 {

class host {
 public:
  virtual ~host() = default;

  // Settings: brings the fields of `moment` (run_settings.h) up to date from
  // what the user has set since. A host whose settings cannot change while a
  // run goes on leaves them as they are.
  virtual void refresh(run_settings& settings, settings_moment moment) = 0;

  // Events, told in the order they happen. A host shows what it wants of
  // them; the window shows the texts and colours they carry, at once.
  virtual void on_run_begun(const run_begun& /*event*/) {}
  virtual void on_epoch_checked(const epoch_checked& /*event*/) {}
  // A modal question; true for Yes.
  virtual bool answer(const question& asked) = 0;
  virtual void on_pass_begun(const pass_begun& /*event*/) {}
  virtual void on_input_begun(const input_begun& /*event*/) {}
  virtual void on_progress(const progress_shown& /*event*/) {}
  virtual void on_input_skipped(const input_skipped& /*event*/) {}
  virtual void on_state(const state_shown& /*event*/) {}
  // A message box; the run goes on when it has been closed.
  virtual void on_message(const run_message& /*event*/) {}
  // How much of the run is behind it (run/work_meter.h): the share grows
  // with the time the work takes, and the time left is the run's estimate.
  virtual void on_work_done(const work_done& /*event*/) {}
  virtual void on_log_written(const log_written& /*event*/) {}
  // After a pass's log line: the losses met so far (input_losses.h).
  virtual void on_pass_ended(const pass_ended& /*event*/) {}
  // The last event of a run that returns. The completion box, when there is
  // one, is shown before this returns.
  virtual void on_run_ended(const run_ended& /*event*/) {}

  // Environment.
  // Lets the window process its pending events: between input files and in
  // a pause, as designed.
  virtual void process_pending_events() = 0;
  // Whether a control key is held down at this moment.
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
};

// Ending the program at once: a No answer, or the stop key. Not an error; the
// front end ends the process (exit code 0 in the window).
enum class end_reason { answered_no, stop_key };
struct program_ended {
  end_reason reason;
};

}  // namespace star290
