// The window's side of a conversion run: settings read live from the
// controls, the run's displays shown in them, and the desktop's dialogs, keys
// and clock through the window's services.
#pragma once

#include <QString>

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

  bool tycho2_selected() override;
  bool ucac4_selected() override;
  std::string tycho2_folder() override;
  std::string ucac4_folder() override;
  std::string epoch_text() override;
  std::int32_t spinner_position() override;
  std::string magnitude_edit_text() override;
  std::string abbreviation() override;
  bool short_records() override;
  sort_choice sorting() override;
  bool power_down_enabled() override;

  void set_run_state(const std::string& text) override;
  void set_run_state_colour(colour c) override;
  void set_epoch_colour(colour c) override;
  void set_status_bar(const std::string& text) override;
  void set_caption(const std::string& text) override;
  void process_pending_events() override;

  bool ask_yes_no(const std::string& text, const std::string& caption) override;
  void show_message(const std::string& text, const std::string& caption,
                    message_icon icon) override;
  void show_completion(const std::string& text, const std::string& caption) override;

  bool key_held(control_key key) override;
  bool end_requested() override;
  void sleep_ms(int milliseconds) override;
  void beep() override;
  local_time_texts local_time() override;
  std::string decimal_separator() override;
  std::string power_off() override;

 private:
  QWidget& window_;
  Ui::TMain_form& ui_;
  window_services& services_;
  const bool& closing_;
  QString output_folder_;
};

}  // namespace star290::app
