/*
 * Builds the window services as lambdas that write what the window asks for into the scripted
 * desktop's lists and counters, and take replies from its queues and flags. The lambdas hold a
 * pointer to that object, so its address must stay valid while they are in use. An F4 test moves
 * the key script on by one poll, and tests of other keys look up that same poll. The working
 * folder class swaps the process's current directory and puts the old one back.
 */
#include "scripted_desktop.h"

#include <algorithm>

namespace star290::testing {

app::window_services scripted_desktop::services() {
  app::window_services s;
  const auto record = [this](const QString& kind, const window::box_text& box) {
    dialogs.push_back({kind, QString::fromStdString(box.caption), QString::fromStdString(box.text),
                       box.icon, QString::fromStdString(box.details)});
  };
  s.ask_yes_no = [this, record](QWidget&, const window::box_text& box) {
    record("ask", box);
    if (answers.empty()) return false;
    const bool yes = answers.front();
    answers.pop_front();
    return yes;
  };
  s.show_message = [record](QWidget&, const window::box_text& box) { record("message", box); };
  s.show_completion = [this, record](QWidget&, const window::box_text& box) {
    record("message", box);
    return open_folder_answer;
  };
  s.open_folder = [this](const QString& folder) {
    opened_folders.push_back(folder);
    return folder_opens;
  };
  s.choose_folder = [this](QWidget&, const QString& caption, const QString& start) {
    chooser_openings.push_back(caption + "|" + start);
    if (chosen_folders.empty()) return QString();
    const QString chosen = chosen_folders.front();
    chosen_folders.pop_front();
    return chosen;
  };
  s.key_held = [this](control_key key) { return key_held(key); };
  s.sleep_ms = [this](int milliseconds) {
    sleeps.push_back(milliseconds);
    if (on_sleep) on_sleep();
  };
  s.beep = [this] { ++beeps; };
  s.power_off = [this] {
    ++power_offs;
    return power_off_answer;
  };
  s.end_program = [this](QWidget&, int exit_code) { exit_codes.push_back(exit_code); };
  return s;
}

int scripted_desktop::count(const QString& kind, const QString& caption) const {
  return static_cast<int>(std::count_if(dialogs.begin(), dialogs.end(), [&](const auto& d) {
    return d.kind == kind && d.caption == caption;
  }));
}

bool scripted_desktop::key_held(control_key key) {
  if (key == control_key::f4) {
    ++polls;
    cycles_in_pause_ = 0;
  }
  const auto found = held_at_poll.find(polls);
  const bool scripted = found != held_at_poll.end() && found->second.count(key) > 0;
  // With pause_cycles = 2, the first F8 test counts 1 and gives false; the second counts 2 and
  // ends the pause.
  if (key == control_key::f8) return scripted || ++cycles_in_pause_ >= pause_cycles;
  return scripted;
}

working_folder::working_folder() : previous_(QDir::currentPath()) {
  if (dir_.isValid()) QDir::setCurrent(dir_.path());
}

// This body runs before dir_ is destroyed, so the process has left the temporary folder by the
// time it is removed.
working_folder::~working_folder() { QDir::setCurrent(previous_); }

}  // namespace star290::testing
