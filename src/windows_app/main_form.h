// The window Main_form in the Windows API: the dialog of main_form.rc with
// its common controls at their designed pixels, and a view for the window's
// logic (src/window), which decides what the window does and shows. The
// run executes on the window's thread inside the Start button's handler and
// lets the window process its messages between input files, as designed.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "window/window_logic.h"
#include "window/window_view.h"
#include "windows_app/pixel_fonts.h"

namespace star290::windows_app {

class main_form final : public window::window_view {
 public:
  // Creates the window, hidden, with every control in its starting state.
  // Needs the common controls initialised and COM on this thread.
  explicit main_form(HINSTANCE instance);
  ~main_form() override;
  main_form(const main_form&) = delete;
  main_form& operator=(const main_form&) = delete;

  // Shows the window at its designed place on the screen, kept whole on it.
  void show(int show_command);
  // Hands a message of the thread's queue to the window: the dialog's keys
  // (Tab, the arrows, Space) first.
  void dispatch(MSG& message);

  // window::window_view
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

 private:
  static INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
  INT_PTR on_message(UINT message, WPARAM wparam, LPARAM lparam);
  void set_up();
  void use_fonts();
  void add_hints();
  // Adds a control's hint, or replaces the one it has.
  void set_hint(int id, const std::wstring& text, bool replace);
  void on_command(int id, int notification);
  void browse(window::text_box box);
  void on_drop(HDROP drop);
  // The brush and colours a static text or edit box is drawn with; null
  // for the system's own.
  HBRUSH paint(HWND control, HDC dc);
  HWND item(int id) const { return GetDlgItem(dialog_, id); }

  HINSTANCE instance_;
  HWND dialog_ = nullptr;
  HWND hints_ = nullptr;  // the tooltips
  int dpi_ = 96;
  std::optional<pixel_fonts> fonts_;  // made once the screen's dpi is known
  HBRUSH red_ = nullptr;
  std::optional<colour> state_colour_;
  colour epoch_colour_ = colour::window;
  std::string home_;
  int exit_code_ = 0;
  window::window_logic logic_{*this};
};

}  // namespace star290::windows_app
