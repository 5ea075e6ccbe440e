// A scripted host for tests: settings are plain fields read live, answers
// are queued, keys are held at the Nth poll, and every display, caption,
// status text, colour, beep, message, sleep and event pass is recorded in
// order as one line of text.
#pragma once

#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "run/host.h"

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
  // Settings, as the window starts up (UCAC4 only, 180, 2017, short, none).
  bool tycho2 = false;
  bool ucac4 = true;
  std::string tycho2_dir = ".";
  std::string ucac4_dir = ".";
  std::string epoch = "2017";
  std::int32_t spinner = 180;
  std::string magedit = "180";
  std::string abbrev = "tyc";
  bool short_record = true;
  sort_choice sort = sort_choice::none;
  bool power_down = false;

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

  // What the run did, in order: "state:Running", "colour:red",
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

  // The trace lines that start with a prefix, prefix removed.
  std::vector<std::string> lines(const std::string& prefix) const;
  int count(const std::string& line) const;

  bool tycho2_selected() override { return tycho2; }
  bool ucac4_selected() override { return ucac4; }
  std::string tycho2_folder() override { return tycho2_dir; }
  std::string ucac4_folder() override { return ucac4_dir; }
  std::string epoch_text() override { return epoch; }
  std::int32_t spinner_position() override { return spinner; }
  std::string magnitude_edit_text() override { return magedit; }
  std::string abbreviation() override { return abbrev; }
  bool short_records() override { return short_record; }
  sort_choice sorting() override { return sort; }
  bool power_down_enabled() override { return power_down; }

  void set_run_state(const std::string& text) override;
  void set_run_state_colour(colour c) override;
  void set_epoch_colour(colour c) override;
  void set_status_bar(const std::string& text) override;
  void set_caption(const std::string& text) override;
  void process_pending_events() override;
  bool ask_yes_no(const std::string& text, const std::string& caption) override;
  void show_message(const std::string& text, const std::string& caption,
                    message_icon icon) override;
  bool key_held(control_key key) override;
  void sleep_ms(int milliseconds) override;
  void beep() override;
  local_time_texts local_time() override { return now; }
  std::string decimal_separator() override { return separator; }
  std::string power_off() override;
  void input_unreadable(const std::string& path, const std::string& reason) override;
  void progress_point(int pass, int, int, int) override { pass_ = pass; }
  void work_done(double share) override { work.push_back({pass_, share}); }

 private:
  int pass_ = 0;
  int events_ = 0;
  int cycles_in_pause_ = 0;
};

}  // namespace star290::testing
