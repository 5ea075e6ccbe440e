// The Qt form as the window's logic sees it: its controls read and shown,
// its boxes and the desktop through the window's services.
#pragma once

#include <QWidget>

#include "app/window_services.h"
#include "window/window_view.h"

namespace Ui {
class TMain_form;
}

namespace star290::app {

class form_view : public window::window_view {
 public:
  // All three must outlive the view.
  form_view(QWidget& window, Ui::TMain_form& ui, window_services& services);

  bool checked(window::check_box box) const override;
  std::string text(window::text_box box) const override;
  void set_text(window::text_box box, const std::string& text) override;
  std::int32_t spinner_position() const override;
  bool sorting_checked(int index) const override;

  void show_caption(std::string_view text) override;
  void show_status_bar(std::string_view text) override;
  void show_state(std::string_view text) override;
  void show_state_colour(colour background) override;
  void show_epoch(colour background, std::string_view why) override;
  void show_progress(const window::progress_figures& figures) override;

  bool ask(const window::box_text& box) override;
  void tell(const window::box_text& box) override;
  bool tell_completion(const window::box_text& box) override;

  bool open_folder(const std::string& folder) override;
  std::string home_folder() const override;
  std::string program_title() const override;
  void process_events() override;
  bool key_held(control_key key) override;
  void sleep_ms(int milliseconds) override;
  void beep() override;
  std::string power_off() override;
  local_time_texts local_time() override;
  std::string decimal_separator() override;
  void end_program(int exit_code) override;
  void close() override;

  // How often the caption has changed since the window was made.
  int caption_changes() const { return caption_changes_; }

 private:
  QWidget& window_;
  Ui::TMain_form& ui_;
  window_services& services_;
  QString epoch_hint_;  // epoch1's designed tooltip, kept while it says why
  int caption_changes_ = 0;
};

}  // namespace star290::app
