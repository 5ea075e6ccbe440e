/*
 * Records what the window logic shows and feeds it scripted answers. Displays and boxes append
 * prefixed lines to trace, which lines() and last() search, while questions and keys are answered
 * from values the test sets beforehand. Time is simulated: now() and sleep_ms() move clock_
 * without any real waiting.
 */
#include "fake_view.h"

#include <ctime>

namespace star290::testing {
namespace {

std::string colour_name(colour c) {
  switch (c) {
    case colour::red:
      return "red";
    case colour::black:
      return "black";
    case colour::window:
      break;
  }
  return "window";
}

std::string box_line(const std::string& kind, const window::box_text& box) {
  return kind + ":" + box.caption + ":" + box.text + "|" + box.details;
}

}  // namespace

std::vector<std::string> fake_view::lines(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& line : trace) {
    // The prefix should include its colon: "state:" does not match "state_colour:" lines, but
    // "state" would.
    if (line.compare(0, prefix.size(), prefix) == 0) found.push_back(line.substr(prefix.size()));
  }
  return found;
}

std::string fake_view::last(const std::string& prefix) const {
  const std::vector<std::string> found = lines(prefix);
  return found.empty() ? std::string() : found.back();
}

void fake_view::show_caption(std::string_view text) {
  trace.push_back("caption:" + std::string(text));
}
void fake_view::show_status_bar(std::string_view text) {
  trace.push_back("status:" + std::string(text));
}
void fake_view::show_state(std::string_view text) { trace.push_back("state:" + std::string(text)); }
void fake_view::show_state_colour(colour background) {
  trace.push_back("state_colour:" + colour_name(background));
}
void fake_view::show_epoch(colour background, std::string_view why) {
  trace.push_back("epoch:" + colour_name(background) + ":" + std::string(why));
}
void fake_view::show_progress(const window::progress_figures& figures) {
  trace.push_back("progress:" + figures.bar_text + " " + figures.details);
}

bool fake_view::ask(const window::box_text& box) {
  trace.push_back(box_line("ask", box));
  if (answers.empty()) return false;
  const bool yes = answers.front();
  answers.pop_front();
  return yes;
}

void fake_view::tell(const window::box_text& box) { trace.push_back(box_line("tell", box)); }

bool fake_view::tell_completion(const window::box_text& box) {
  trace.push_back(box_line("completion", box));
  return open_folder_answer;
}

bool fake_view::open_folder(const std::string& folder) {
  trace.push_back("open:" + folder);
  return folder_opens;
}

bool fake_view::key_held(control_key key) {
  // Each F4 test starts a new poll, and the other keys are looked up under the current count. With
  // held_at_poll[3] = {f7}, F7 reads as held from the third F4 test until the fourth. Keys asked
  // before the first F4 test use entry 0.
  if (key == control_key::f4) ++polls_;
  if (key == control_key::f8) return true;
  const auto found = held_at_poll.find(polls_);
  return found != held_at_poll.end() && found->second.count(key) > 0;
}

void fake_view::sleep_ms(int milliseconds) {
  trace.push_back("sleep:" + std::to_string(milliseconds));
  clock_ += std::chrono::milliseconds(milliseconds);
}

std::string fake_view::power_off() {
  trace.emplace_back("power_off");
  return power_off_answer;
}

local_time_texts fake_view::local_time() {
  std::tm t{};
  t.tm_year = 116;
  t.tm_mon = 11;
  t.tm_mday = 14;
  t.tm_hour = 9;
  t.tm_min = 30;
  return {t, 0, "%m/%d/%Y", "%H:%M:%S", nullptr};
}

void fake_view::end_program(int exit_code) { trace.push_back("end:" + std::to_string(exit_code)); }

std::chrono::steady_clock::time_point fake_view::now() const {
  // The clock moves before it is read, so two looks are one tick apart. With the default tick of 0
  // only sleep_ms() moves it.
  clock_ += tick;
  return clock_;
}

}  // namespace star290::testing
