// What a window toolkit lends the window's logic: its controls, read and
// shown; its boxes; and the desktop around it. The Qt window implements it
// over its form, the tests over a recording fake; nothing here knows a
// toolkit, so every window decides alike (window_logic.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "run/host.h"

namespace star290::window {

enum class check_box : std::uint8_t { tycho2, ucac4, short_records, power_down };
enum class text_box : std::uint8_t {
  tycho2_folder,
  ucac4_folder,
  magnitude,  // magedit, as typed
  epoch,
  abbreviation,
  output_folder,
};

// A box's texts: the first line is the design's own; `details` go beneath
// it in the toolkit's smaller print, or after an empty line where it has none.
struct box_text {
  std::string caption;
  std::string text;
  std::string details;
  message_icon icon = message_icon::information;
};

// The progress row beside the status texts.
struct progress_figures {
  int per_mille = 0;     // the bar's fill, 0 to 1000
  std::string bar_text;  // on the bar: "42.5%"
  std::string details;   // beside it: "0:42 left   12,345 stars/s"
};

class window_view {
 public:
  virtual ~window_view() = default;

  // The controls, as the user has set them now (texts in UTF-8).
  virtual bool checked(check_box box) const = 0;
  virtual std::string text(text_box box) const = 0;
  virtual void set_text(text_box box, const std::string& text) = 0;
  // UpDown1's position, after it has read magedit's text again.
  virtual std::int32_t spinner_position() const = 0;
  // RadioButton1 to RadioButton4, index 0 to 3.
  virtual bool sorting_checked(int index) const = 0;

  // What a run shows.
  virtual void show_caption(std::string_view text) = 0;
  virtual void show_status_bar(std::string_view text) = 0;
  virtual void show_state(std::string_view text) = 0;     // status1
  virtual void show_state_colour(colour background) = 0;  // status1's background
  // epoch1's background, and its tooltip: `why` it was refused, or the
  // designed hint when `why` is empty.
  virtual void show_epoch(colour background, std::string_view why) = 0;
  virtual void show_progress(const progress_figures& figures) = 0;

  // Modal boxes over the window. ask: Yes and No, the warning icon; true
  // for Yes. tell_completion: OK and "Open folder"; true for "Open folder".
  virtual bool ask(const box_text& box) = 0;
  virtual void tell(const box_text& box) = 0;
  virtual bool tell_completion(const box_text& box) = 0;

  // The desktop.
  // Shows the folder in a file manager; false unless a program opened it.
  virtual bool open_folder(const std::string& folder) = 0;
  virtual std::string home_folder() const = 0;
  // The program file's name without folder and extension: the error box's caption.
  virtual std::string program_title() const = 0;
  virtual void process_events() = 0;
  virtual bool key_held(control_key key) = 0;
  virtual void sleep_ms(int milliseconds) = 0;
  virtual void beep() = 0;
  virtual std::string power_off() = 0;
  virtual local_time_texts local_time() = 0;
  virtual std::string decimal_separator() = 0;
  // Ends the program at once with the exit code: the window closes.
  virtual void end_program(int exit_code) = 0;
  // Closes the window, as its close button does.
  virtual void close() = 0;
  virtual std::chrono::steady_clock::time_point now() const {
    return std::chrono::steady_clock::now();
  }
};

}  // namespace star290::window
