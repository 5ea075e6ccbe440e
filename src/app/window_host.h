// The window's side of a conversion run: the settings read from the
// controls, refreshed at the moments the run reads them again, the run's
// events shown in the controls, and the desktop's dialogs, keys and clock
// through the window's services.
#pragma once

#include <QString>
#include <string_view>

#include "app/window_services.h"
#include "run/host.h"

class QWidget;
namespace Ui {
class TMain_form;
}

namespace star290::app {

class window_host : public host {
 public:
  // All four must outlive the host. While `closing` is set the run is told
  // that F4 and F8 are held, so that it ends at the end of its current input
  // file, a pause included.
  window_host(QWidget& window, Ui::TMain_form& ui, window_services& services, const bool& closing);

  // The folder of the run's database, named in the completion message.
  void set_output_folder(const QString& folder) { output_folder_ = folder; }

  // The run's settings as the controls show them now.
  run_settings settings() const;
  void refresh(run_settings& settings, settings_moment moment) override;

  // The events, shown as designed: their texts and colours in status1, the
  // status bar and the caption, their questions and messages in boxes.
  void on_run_begun(const run_begun& event) override;
  void on_epoch_checked(const epoch_checked& event) override;
  bool answer(const question& asked) override;
  void on_progress(const progress_shown& event) override;
  void on_input_skipped(const input_skipped& event) override;
  void on_state(const state_shown& event) override;
  void on_message(const run_message& event) override;
  void on_run_ended(const run_ended& event) override;

  void process_pending_events() override;
  bool key_held(control_key key) override;
  bool end_requested() override;
  void sleep_ms(int milliseconds) override;
  void beep() override;
  local_time_texts local_time() override;
  std::string decimal_separator() override;
  std::string power_off() override;

 private:
  void show_completion(const QString& text, const QString& caption);
  void set_run_state(std::string_view text);  // status1

  QWidget& window_;
  Ui::TMain_form& ui_;
  window_services& services_;
  const bool& closing_;
  QString output_folder_;
};

}  // namespace star290::app
