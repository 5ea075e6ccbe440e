// A scripted host for tests: the settings are a plain value that the test
// may change while the run goes, answers are queued, keys are held at the
// Nth poll, and every display, caption, status text, colour, beep, message,
// sleep and event pass is recorded in order as one line of text, beside the
// typed facts of the events.
#pragma once

#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "run/conversion_run.h"

namespace star290::testing {

// A date and time as the C library's broken-down time, weekday included.
inline std::tm local_tm(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  // Through UTC, which fills in the weekday and the day of the year.
#ifdef _WIN32
  const std::time_t seconds = _mkgmtime(&t);
  gmtime_s(&t, &seconds);
#else
  const std::time_t seconds = timegm(&t);
  gmtime_r(&seconds, &t);
#endif
  return t;
}

class fake_host : public host {
 public:
  // The controls as the user has set them (the window's starting values,
  // with both folders "."): a run starts from these, and every refresh
  // copies the fields of its moment from here into the run's settings.
  run_settings settings = [] {
    run_settings start;
    start.tycho2_folder = ".";
    start.ucac4_folder = ".";
    return start;
  }();

  // Environment.
  std::string separator = ".";
  local_time_texts now{local_tm(2016, 12, 14, 9, 30, 15), 0, "%m/%d/%Y", "%I:%M:%S %p",
                       nullptr};  // 12/14/2016 9:30:15 AM
  std::string power_off_result = "Shutdown Initiated";

  // Answers to questions, first in first out; a question without an answer
  // fails the test and is answered No.
  std::deque<bool> answers;

  // Keys held when the n-th key poll (1-based, counted at each F4 test)
  // begins; they stay held through that poll's pause cycles until the
  // pause has run `pause_cycles` cycles, when F8 is reported held.
  std::map<int, std::set<control_key>> held_at_poll;
  int pause_cycles = 1;

  // Called at every process_pending_events, with the number of the call.
  std::function<void(int)> on_events;
  // Called at every message box and power-off request, before it is recorded.
  std::function<void()> on_message_or_power_off;

  // What the window would show, in order: "state:Running", "colour:red",
  // "epoch_colour:window", "status:<text>", "caption:<text>", "events",
  // "ask:<caption>:<text>", "message:<caption>:<text>", "beep", "sleep:500",
  // "power_off", "unreadable:<path>".
  std::vector<std::string> trace;
  int polls = 0;
  // Every share of the work done the run reported, with the pass it was in.
  struct work_point {
    int pass = 0;
    double share = 0.0;
  };
  std::vector<work_point> work;

  // The typed events, as told.
  struct question_asked {
    question_kind kind;
    catalogue_id catalogue;
    std::string file;
    std::string folder;
    std::string file_prefix;
    int area_files_existing;
  };
  std::vector<question_asked> questions;
  struct skipped {
    catalogue_id catalogue;
    int input;
    std::string name;
    std::string path;
    skip_reason why;
    int code;
    bool part_way;
  };
  std::vector<skipped> skips;
  // What the run could not take from its inputs, as the run's end told it,
  // and how many entries the account held at the end of every pass.
  std::vector<input_loss> losses;
  std::vector<std::size_t> losses_at_pass_end;
  std::vector<std::string> input_paths;  // of every input begun
  struct message_told {
    message_kind kind;
    std::string path;
    int code;
  };
  std::vector<message_told> messages;
  struct ended {
    run_outcome outcome;
    std::int32_t stars_done;
    std::int32_t uc4_stars;
    bool power_off_requested;
    std::string power_off_answer;
  };
  std::vector<ended> ends;

  // The trace lines that start with a prefix, prefix removed.
  std::vector<std::string> lines(const std::string& prefix) const;
  int count(const std::string& line) const;

  void refresh(run_settings& run, settings_moment moment) override;

  void on_run_begun(const run_begun& event) override;
  void on_epoch_checked(const epoch_checked& event) override;
  bool answer(const question& asked) override;
  void on_pass_begun(const pass_begun& event) override { pass_ = event.pass; }
  void on_input_begun(const input_begun& event) override { input_paths.emplace_back(event.path); }
  void on_progress(const progress_shown& event) override;
  void on_input_skipped(const input_skipped& event) override;
  void on_state(const state_shown& event) override;
  void on_message(const run_message& event) override;
  void on_work_done(const work_done& event) override { work.push_back({pass_, event.share}); }
  void on_pass_ended(const pass_ended& event) override {
    losses_at_pass_end.push_back(event.losses->entries().size());
  }
  void on_run_ended(const run_ended& event) override;

  void process_pending_events() override;
  bool key_held(control_key key) override;
  void sleep_ms(int milliseconds) override;
  void beep() override;
  local_time_texts local_time() override { return now; }
  std::string decimal_separator() override { return separator; }
  std::string power_off() override;

 private:
  int pass_ = 0;
  int events_ = 0;
  int cycles_in_pause_ = 0;
};

// A run from the fake's settings as they stand.
inline run_outcome run_conversion(fake_host& h, const run_options& options) {
  return star290::run_conversion(h, h.settings, options);
}

}  // namespace star290::testing
