#include "support/fake_host.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace star290::testing {
namespace {

const char* colour_name(colour c) {
  switch (c) {
    case colour::window:
      return "window";
    case colour::red:
      return "red";
    case colour::black:
      return "black";
  }
  return "?";
}

}  // namespace

std::vector<std::string> fake_host::lines(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& line : trace)
    if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
  return out;
}

int fake_host::count(const std::string& line) const {
  return static_cast<int>(std::count(trace.begin(), trace.end(), line));
}

void fake_host::set_run_state(const std::string& text) { trace.push_back("state:" + text); }
void fake_host::set_run_state_colour(colour c) {
  trace.push_back(std::string("colour:") + colour_name(c));
}
void fake_host::set_epoch_colour(colour c) {
  trace.push_back(std::string("epoch_colour:") + colour_name(c));
}
void fake_host::set_status_bar(const std::string& text) { trace.push_back("status:" + text); }
void fake_host::set_caption(const std::string& text) { trace.push_back("caption:" + text); }

void fake_host::process_pending_events() {
  trace.push_back("events");
  if (on_events) on_events(++events_);
}

bool fake_host::ask_yes_no(const std::string& text, const std::string& caption) {
  trace.push_back("ask:" + caption + ":" + text);
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected question: " << text;
    return false;
  }
  const bool yes = answers.front();
  answers.pop_front();
  return yes;
}

void fake_host::show_message(const std::string& text, const std::string& caption, message_icon) {
  if (on_message_or_power_off) on_message_or_power_off();
  trace.push_back("message:" + caption + ":" + text);
}

bool fake_host::key_held(control_key key) {
  if (key == control_key::f4) {
    ++polls;
    cycles_in_pause_ = 0;
  }
  const auto found = held_at_poll.find(polls);
  const bool scripted = found != held_at_poll.end() && found->second.count(key) > 0;
  if (key == control_key::f8) {
    // F8 is held when scripted, or once the pause has run its cycles.
    return scripted || ++cycles_in_pause_ >= pause_cycles;
  }
  return scripted;
}

void fake_host::sleep_ms(int milliseconds) {
  trace.push_back("sleep:" + std::to_string(milliseconds));
}

void fake_host::beep() { trace.push_back("beep"); }

std::string fake_host::power_off() {
  if (on_message_or_power_off) on_message_or_power_off();
  trace.push_back("power_off");
  return power_off_result;
}

void fake_host::input_unreadable(const std::string& path, const std::string&) {
  trace.push_back("unreadable:" + path);
}

}  // namespace star290::testing
