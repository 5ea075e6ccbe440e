#include "window/window_logic.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "io/folder.h"
#include "io/path_text.h"
#include "run/conversion_run.h"
#include "window/window_texts.h"

namespace star290::window {

namespace fs = std::filesystem;

window_logic::window_logic(window_view& view) : view_(view), host_(view) {}

void window_logic::catalogue_box_toggled() {
  view_.set_text(text_box::abbreviation, abbreviation_for(view_.checked(check_box::tycho2)));
}

std::string window_logic::output_folder() const {
  const std::string typed = expand_home(view_.text(text_box::output_folder), view_.home_folder());
  std::error_code failed;
  fs::path folder = fs::absolute(native_path(typed.empty() ? "." : typed), failed);
  if (failed) folder = native_path(typed);
  folder = folder.lexically_normal();
  // "/home/u/stars/" names the same folder as "/home/u/stars".
  if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path())
    folder = folder.parent_path();
  return path_text(folder.make_preferred());
}

void window_logic::start_pressed() {
  if (running_) return;
  running_ = true;
  try {
    const run_settings settings = host_.settings();
    const std::string folder = output_folder();
    host_.begin(folder);
    // The run writes result.txt first of all; a refused abbreviation writes
    // nothing, and leaves a missing folder unmade.
    if (abbreviation_problem(settings.abbreviation).empty()) make_folders(folder);
    run_conversion(host_, settings, run_options{folder});
  } catch (const program_ended&) {
    host_.draw();
    running_ = false;
    view_.end_program(0);
    return;
  } catch (const std::exception& error) {
    // An error leaving the run: the error box, and the window goes on with
    // what it shows.
    host_.draw();
    view_.tell({view_.program_title(), error_box_message(error), {}, message_icon::error});
  }
  running_ = false;
  if (host_.closing()) view_.close();
}

bool window_logic::close_requested() {
  if (!running_) return true;
  host_.request_close();
  return false;
}

}  // namespace star290::window
