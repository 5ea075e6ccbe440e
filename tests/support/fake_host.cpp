/*
 * Plays the host's side of a conversion run from a script and keeps what the run told it. Each
 * event handler here appends text lines to the shared trace, so tests can check order across kinds
 * of event, and several also store typed copies. Settings, answers and held keys flow the other
 * way, from fields the test fills in. Two hooks let a test act in the middle of a run.
 */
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

// Matches only at the start of a line: "state:" turns "state:Running" into "Running". Trace order
// is kept.
std::vector<std::string> fake_host::lines(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& line : trace)
    if (line.rfind(prefix, 0) == 0) out.push_back(line.substr(prefix.size()));
  return out;
}

int fake_host::count(const std::string& line) const {
  return static_cast<int>(std::count(trace.begin(), trace.end(), line));
}

// Copies only the fields that belong to the moment, so a folder changed by the test reaches the
// run at the next input_file refresh, not before.
void fake_host::refresh(run_settings& run, settings_moment moment) {
  switch (moment) {
    case settings_moment::sweep:
      run.tycho2 = settings.tycho2;
      run.ucac4 = settings.ucac4;
      break;
    case settings_moment::input_file:
      run.tycho2_folder = settings.tycho2_folder;
      run.ucac4_folder = settings.ucac4_folder;
      break;
    case settings_moment::labelled_record:
      run.tycho2 = settings.tycho2;
      break;
    case settings_moment::completion:
      run.power_down = settings.power_down;
      break;
  }
}

void fake_host::on_run_begun(const run_begun& event) {
  trace.push_back("state:" + std::string(event.state_text));
}

void fake_host::on_epoch_checked(const epoch_checked& event) {
  trace.push_back(std::string("epoch_colour:") + colour_name(event.epoch_colour));
}

// The question is recorded before the queue is looked at, so even an unexpected one appears in the
// trace.
bool fake_host::answer(const question& asked) {
  trace.push_back("ask:" + std::string(asked.caption) + ":" + std::string(asked.text));
  questions.push_back({asked.kind, asked.catalogue, std::string(asked.file),
                       std::string(asked.folder), std::string(asked.file_prefix),
                       asked.area_files_existing});
  if (answers.empty()) {
    ADD_FAILURE() << "unexpected question: " << asked.text;
    return false;
  }
  const bool yes = answers.front();
  answers.pop_front();
  return yes;
}

void fake_host::on_progress(const progress_shown& event) {
  // A cleared status leaves an empty "status:" line ahead of the one with the new text.
  if (event.status_cleared) trace.emplace_back("status:");
  trace.push_back("status:" + std::string(event.text));
  trace.push_back("caption:" + std::string(event.text));
}

void fake_host::on_input_skipped(const input_skipped& event) {
  if (!event.caption.empty()) trace.push_back("caption:" + std::string(event.caption));
  trace.push_back("unreadable:" + std::string(event.path));
  skips.push_back({event.catalogue, event.input, std::string(event.name), std::string(event.path),
                   event.why, event.code, event.part_way});
}

void fake_host::on_state(const state_shown& event) {
  trace.push_back("state:" + std::string(event.text));
  if (event.background) trace.push_back(std::string("colour:") + colour_name(*event.background));
}

void fake_host::on_message(const run_message& event) {
  messages.push_back({event.kind, std::string(event.path), event.code});
  // At this point the typed message is stored but its trace line is not.
  if (on_message_or_power_off) on_message_or_power_off();
  trace.push_back("message:" + std::string(event.caption) + ":" + std::string(event.text));
}

void fake_host::on_run_ended(const run_ended& event) {
  ends.push_back({event.outcome, event.stars_done, event.uc4_stars, event.power_off_requested,
                  std::string(event.power_off_answer)});
  // Without an account of losses, the earlier entries stay.
  if (event.losses != nullptr) losses = event.losses->entries();
  if (event.outcome == run_outcome::completed) {
    // A completed run shows either the power-off answer as status or the completion message, never
    // both.
    if (event.power_off_requested) {
      trace.push_back("status:" + std::string(event.power_off_answer));
    } else {
      if (on_message_or_power_off) on_message_or_power_off();
      trace.push_back("message:" + std::string(event.completion_caption) + ":" +
                      std::string(event.completion_text));
    }
  }
  if (!event.state_text.empty()) trace.push_back("state:" + std::string(event.state_text));
}

void fake_host::process_pending_events() {
  trace.emplace_back("events");
  // The count is raised first, so the first call passes 1.
  if (on_events) on_events(++events_);
}

bool fake_host::key_held(control_key key) {
  // Testing F4 opens a new poll; other keys are looked up under the current one, so F4 must be
  // asked first.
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

// Records the request without waiting.
void fake_host::sleep_ms(int milliseconds) {
  trace.push_back("sleep:" + std::to_string(milliseconds));
}

void fake_host::beep() { trace.emplace_back("beep"); }

std::string fake_host::power_off() {
  if (on_message_or_power_off) on_message_or_power_off();
  trace.emplace_back("power_off");
  return power_off_result;
}

}  // namespace star290::testing
