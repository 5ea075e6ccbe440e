/*
 * Turns the events of a conversion run into terminal output. Each event handler stores what it
 * learns in members, above all shown_, and the progress events then call tick, which decides
 * whether a line is due: a live line redrawn in place on a terminal, or dated lines in a log. view
 * adds elapsed time, time left and rate only when a line is composed. Ctrl-C and resizes arrive
 * through two atomic flags that the host reads at its next call. After the run, finish prints the
 * losses, and report_power_off relies on what on_run_ended stored.
 */
#include "cli/terminal_host.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <thread>

#include "cli/console.h"
#include "cli/terminal_text.h"
#include "io/folder.h"
#include "io/grouped_digits.h"
#include "io/io_error.h"
#include "platform/local_time.h"
#include "platform/power_off.h"

namespace star290::cli {
namespace {

// Nothing here clears this flag again, so one stop request holds for the rest of the process.
// width_changed starts true so that the first call of width() measures.
std::atomic<bool> stop_requested{false};
std::atomic<bool> width_changed{true};

// The handlers only set a flag, because a signal handler may do little more than store to a
// lock-free atomic; printing or measuring the terminal has to wait for an ordinary call.
void on_stop() { stop_requested.store(true); }
void on_resize() { width_changed.store(true); }

constexpr auto redraw_interval = std::chrono::milliseconds(100);
constexpr auto dated_interval = std::chrono::seconds(5);

std::string text_of(std::string_view view) { return std::string(view); }

std::string time_stamp() { return console::local_time_stamp(); }

}  // namespace

void install_stop_signals() { console::on_stop_request(on_stop); }

terminal_io terminal_io::process() {
  terminal_io io;
  io.err_is_terminal = console::is_terminal(stderr);
  io.power_off = [] { return star290::power_off(); };
  return io;
}

terminal_host::terminal_host(convert_settings settings, terminal_io io)
    : settings_(std::move(settings)),
      io_(std::move(io)),
      region_(console::read_user_region()),
      started_(std::chrono::steady_clock::now()) {
  // The en dash is used only where the region reports UTF-8; elsewhere dash_ keeps its plain
  // hyphen.
  if (region_.utf8) dash_ = "\u2013";
  if (io_.err_is_terminal && io_.fixed_width == 0) console::on_width_change(on_resize);
}

terminal_host::~terminal_host() = default;

// A fixed width wins. Otherwise the last measured width is reused until a resize is announced, or
// measured on each call where resizes are not announced. When the stream gives no width, COLUMNS
// is tried, then 80: COLUMNS=abc makes atoi return 0, so 80 is used.
std::size_t terminal_host::width() {
  if (io_.fixed_width != 0) return io_.fixed_width;
  // The exchange clears the flag before measuring, so a resize that comes during the measurement
  // sets it again and the next call measures anew.
  if (width_changed.exchange(false) || !console::resizes_announced) {
    if (const std::size_t shown = console::columns(io_.err); shown > 0) {
      width_ = shown;
    } else if (const char* columns = std::getenv("COLUMNS"); columns && std::atoi(columns) > 0) {
      width_ = static_cast<std::size_t>(std::atoi(columns));
    } else {
      width_ = 80;
    }
  }
  return width_;
}

// The pass number changes at once, but the magnitudes wait in pass_from_ and pass_to_ until
// on_progress copies them, so they change together with the input name and the star counts.
void terminal_host::on_pass_begun(const pass_begun& event) {
  shown_.pass = event.pass;
  shown_.passes = event.passes;
  pass_from_ = event.from_text;
  pass_to_ = event.to_text;
}

void terminal_host::on_progress(const progress_shown& event) {
  shown_.shown = true;
  shown_.from = pass_from_;
  shown_.to = pass_to_;
  shown_.zone = event.catalogue == catalogue_id::ucac4;
  shown_.input = event.name;
  shown_.stars_done = event.stars_done;
  shown_.uc4_stars = event.uc4_stars;
  tick();
}

// The estimate is stored with the moment it arrived, so that view can count it down between two
// reports.
void terminal_host::on_work_done(const work_done& event) {
  shown_.share = event.share;
  left_at_report_ = event.seconds_left;
  last_report_ = std::chrono::steady_clock::now();
  tick();
}

// Works on a copy, so shown_ never holds values that depend on the clock. An estimate of 42
// seconds reported 3 seconds ago gives 39, and an overdue one stays at 0.
progress_view terminal_host::view() const {
  progress_view now = shown_;
  const auto at = std::chrono::steady_clock::now();
  now.elapsed = std::chrono::duration<double>(at - started_).count();
  // The estimate of the last report, less the time since.
  if (left_at_report_) {
    now.seconds_left =
        std::max(*left_at_report_ - std::chrono::duration<double>(at - last_report_).count(), 0.0);
  }
  // The rate is an average since the host was constructed, not the current speed; it stays 0 until
  // a progress report has come.
  if (now.shown && now.elapsed > 0.0)
    now.stars_per_second = static_cast<double>(now.stars_done) / now.elapsed;
  return now;
}

// Called on every progress event, so the intervals here keep the output from flooding. In a log, a
// share of 0.26 makes quarter 1 and prints a line even if the last one is under five seconds old.
// Quarter 4 is left out, so reaching the end forces no line.
void terminal_host::tick() {
  if (settings_.quiet) return;
  const auto now = std::chrono::steady_clock::now();
  if (io_.err_is_terminal) {
    if (now - last_draw_ < redraw_interval) return;
    last_draw_ = now;
    redraw();
  } else if (const int quarter = static_cast<int>(shown_.share * 4.0);
             now - std::max(last_dated_, started_) >= dated_interval ||
             (quarter > quarter_dated_ && quarter < 4)) {
    // Every few seconds, and at each quarter of the run.
    last_dated_ = now;
    // A line printed because of the interval also marks its quarter as told, so the same quarter
    // does not force a second one.
    quarter_dated_ = quarter;
    print_dated({});
  }
}

void terminal_host::print_dated(const std::string& text) {
  // A log line of the run leads, such as "Up_to_mag 1 stars_done:12".
  const std::string line =
      dated_progress_line(view(), text.empty() ? time_stamp() : time_stamp() + " " + text + ",");
  // Flushed line by line, so that someone following the log sees the line at once even when the
  // stream is buffered.
  console::print(io_.err, "%s\n", line.c_str());
  std::fflush(io_.err);
}

void terminal_host::redraw() {
  // Never wider than the terminal, so the line always gets back to its start.
  console::draw_line(io_.err, progress_line(view(), width()));
  std::fflush(io_.err);
  // Tells finish_progress that the cursor stands on an unfinished line, which must be cleared
  // before other output.
  line_open_ = true;
}

void terminal_host::on_log_written(const log_written& event) {
  if (event.kind != log_line_kind::pass_done) return;
  if (settings_.quiet || io_.err_is_terminal) return;
  // The first pass reads everything and takes longest: its end is always
  // shown; later passes every few seconds.
  const auto now = std::chrono::steady_clock::now();
  if (shown_.pass > 1 && now - last_dated_ < dated_interval) return;
  // This also puts off the next timed line of tick, as both share last_dated_.
  last_dated_ = now;
  print_dated(text_of(event.text));
}

// A report replaces the list instead of adding to it; an event without losses leaves the earlier
// list as it is.
void terminal_host::on_pass_ended(const pass_ended& event) {
  if (event.losses != nullptr) losses_ = event.losses->entries();
}

// May be called at any time: without an open line it prints nothing, and the next redraw opens a
// new one.
void terminal_host::finish_progress() {
  if (line_open_) console::clear_line(io_.err);
  line_open_ = false;
}

void terminal_host::finish() {
  finish_progress();
  // The warnings are printed once, however often finish is called.
  if (losses_told_) return;
  losses_told_ = true;
  for (const std::string& line : loss_report(losses_, dash_))
    console::print(io_.err, "star290: warning: %s\n", line.c_str());
  std::fflush(io_.err);
}

std::string terminal_host::lacking() const { return lack_summary(losses_); }

std::string power_off_note(bool power_off_asked, const std::string& result,
                           std::int64_t stars_done) {
  if (!power_off_asked) {
    return "the computer stays on: only " + grouped_digits(stars_done) +
           " stars were written, and --power-off switches it off after more than 100";
  }
  // An empty answer is taken as a missing right, so this case must come before the last one, which
  // would print empty brackets.
  if (result.empty()) {
    return "the computer stays on: the system does not allow this user to switch it off "
           "without asking (run as a user with that right, or as root)";
  }
  if (result == "Shutdown Initiated") return {};
  return "the computer stays on: the system refused to switch it off (" + result + ")";
}

// The losses are taken before the outcome is checked, so finish can also report them for a run
// that was stopped or failed. The remaining members are set only for a completed run; without
// completed_, report_power_off stays silent.
void terminal_host::on_run_ended(const run_ended& event) {
  if (event.losses != nullptr) losses_ = event.losses->entries();
  if (event.outcome != run_outcome::completed) return;
  completed_ = true;
  stars_done_ = event.stars_done;
  ready_line_ = text_of(event.completion_text);
  power_off_asked_ = event.power_off_requested;
  power_off_result_ = text_of(event.power_off_answer);
  if (event.power_off_requested) return;  // no completion box: report_power_off tells
  // The completion box: the result, on stdout.
  finish_progress();
  console::print(io_.out, "%s\n", ready_line_.c_str());
  ready_shown_ = true;
  std::fflush(io_.out);
}

// Has an effect only after on_run_ended. If no power-off was requested because too few stars were
// written, the result line has already been shown and only the note follows.
void terminal_host::report_power_off() {
  if (!settings_.run.power_down || !completed_) return;
  if (!ready_shown_) console::print(io_.out, "%s\n", ready_line_.c_str());
  // Flushing stdout first keeps the result ahead of the note when both streams go to the same
  // place.
  std::fflush(io_.out);
  const std::string note = power_off_note(power_off_asked_, power_off_result_, stars_done_);
  if (!note.empty()) console::print(io_.err, "star290: %s\n", note.c_str());
}

bool terminal_host::answer(const question& asked) {
  finish_progress();
  // Where the question comes from, which the window shows by its boxes.
  const std::string file = text_of(asked.file);
  const std::string folder = text_of(asked.folder);
  std::string context;
  if (asked.kind == question_kind::first_file_missing) {
    context = "looked for " + file + " (or " + file + ".gz, " + file + ".bz2) in " + folder + ": ";
    context += kind_of(folder) == path_kind::folder ? "the folder holds none of them"
                                                    : "that is not a folder";
  } else {
    context = std::to_string(asked.area_files_existing) + " of the 290 area files " +
              text_of(asked.file_prefix) + "*.290 exist in " + folder + "; Yes replaces all 290";
  }
  console::print(io_.err, "star290: %s\n", context.c_str());
  const std::string caption = text_of(asked.caption);
  const std::string text = text_of(asked.text);
  // The assumed answer is printed as well, so a log shows what was decided. This test comes before
  // the one for a terminal, so that --yes also works in a script.
  if (settings_.assume_yes) {
    console::print(io_.err, "%s: %s yes\n", caption.c_str(), text.c_str());
    return true;
  }
  if (!console::input_is_terminal()) {
    console::print(io_.err, "%s: %s no (use --yes to answer yes)\n", caption.c_str(), text.c_str());
    return false;
  }
  console::print(io_.err, "%s: %s [y/N] ", caption.c_str(), text.c_str());
  std::fflush(io_.err);
  std::string answer;
  // End of input or a failed read counts as no, and so does anything but the four spellings below,
  // such as "YES".
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

void terminal_host::on_message(const run_message& event) {
  finish_progress();
  if (event.kind == message_kind::header_write_failed) {
    // The header box: its designed text, then the file that had no room.
    console::print(io_.err, "star290: %s: %s (%s: %s)\n", text_of(event.caption).c_str(),
                   text_of(event.text).c_str(), text_of(event.path).c_str(),
                   error_box_text(text_of(event.reason)).c_str());
  } else {
    console::print(io_.err, "star290: %s\n", error_box_text(text_of(event.text)).c_str());
  }
  std::fflush(io_.out);
}

bool terminal_host::key_held(control_key key) {
  // No pause from a terminal; the ways to stop (console::stop_ways) act as the stop key.
  return key == control_key::f4 && stop_requested.load();
}

void terminal_host::sleep_ms(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void terminal_host::beep() {
  // The window beeps for every input it misses; the terminal rings once a run.
  if (io_.err_is_terminal && !beeped_) std::fputc('\a', io_.err);
  beeped_ = true;
}

local_time_texts terminal_host::local_time() { return read_local_time(); }

std::string terminal_host::decimal_separator() { return region_.decimal_separator; }

// Calling an empty std::function would throw; the empty text returned instead is what
// power_off_note reads as not being allowed.
std::string terminal_host::power_off() { return io_.power_off ? io_.power_off() : std::string(); }

}  // namespace star290::cli
