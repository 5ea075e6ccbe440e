// A window made of plain values for the window logic's tests: the controls
// are fields the test sets, every box and display is recorded in order as a
// line of text, and the clock moves only as the test says.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "window/window_view.h"

namespace star290::testing {

class fake_view : public window::window_view {
 public:
  // The controls, at the window's starting values, both folders ".".
  std::map<window::check_box, bool> boxes = {{window::check_box::tycho2, false},
                                             {window::check_box::ucac4, true},
                                             {window::check_box::short_records, true},
                                             {window::check_box::power_down, false}};
  std::map<window::text_box, std::string> texts = {
      {window::text_box::tycho2_folder, "."},  {window::text_box::ucac4_folder, "."},
      {window::text_box::magnitude, "180"},    {window::text_box::epoch, "2017"},
      {window::text_box::abbreviation, "tyc"}, {window::text_box::output_folder, "."}};
  std::int32_t spinner = 180;
  int sorting = 3;  // RadioButton4: no sorting
  std::string home = "/home/astro";

  // Answers to questions, first in first out; none left: No.
  std::deque<bool> answers;
  bool open_folder_answer = false;  // the user presses "Open folder"
  bool folder_opens = true;
  std::string power_off_answer = "Shutdown Initiated";
  // Keys held at the n-th F4 test; F8 comes after one pause cycle.
  std::map<int, std::set<control_key>> held_at_poll;

  // Each call of now() moves the clock on by this much.
  std::chrono::microseconds tick{0};

  // What the window showed, in order: "caption:<text>", "status:<text>",
  // "state:<text>", "state_colour:red", "epoch:red:<why>", "progress:<bar> <details>",
  // "ask:<caption>:<text>|<details>", "tell:<caption>:<text>|<details>",
  // "completion:<caption>:<text>|<details>", "open:<folder>", "events", "sleep:500",
  // "end:<code>", "close".
  std::vector<std::string> trace;
  int beeps = 0;

  std::vector<std::string> lines(const std::string& prefix) const;
  // The last line with the prefix, prefix removed; empty when there is none.
  std::string last(const std::string& prefix) const;

  bool checked(window::check_box box) const override { return boxes.at(box); }
  std::string text(window::text_box box) const override { return texts.at(box); }
  void set_text(window::text_box box, const std::string& text) override { texts[box] = text; }
  std::int32_t spinner_position() const override { return spinner; }
  bool sorting_checked(int index) const override { return index == sorting; }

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
  std::string home_folder() const override { return home; }
  std::string program_title() const override { return "star290-gui"; }
  void process_events() override { trace.emplace_back("events"); }
  bool key_held(control_key key) override;
  void sleep_ms(int milliseconds) override;
  void beep() override { ++beeps; }
  std::string power_off() override;
  local_time_texts local_time() override;
  std::string decimal_separator() override { return "."; }
  void end_program(int exit_code) override;
  void close() override { trace.emplace_back("close"); }
  std::chrono::steady_clock::time_point now() const override;

 private:
  int polls_ = 0;
  mutable std::chrono::steady_clock::time_point clock_{};
};

}  // namespace star290::testing
