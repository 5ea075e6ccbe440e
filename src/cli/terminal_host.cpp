#include "cli/terminal_host.h"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <thread>

#include "cli/console.h"
#include "cli/terminal_text.h"
#include "io/folder.h"
#include "io/grouped_digits.h"
#include "io/io_error.h"
#include "io/path_text.h"
#include "platform/local_time.h"
#include "platform/power_off.h"
#include "stardb/area_format.h"

namespace star290::cli {
namespace {

namespace fs = std::filesystem;

std::atomic<bool> stop_requested{false};
std::atomic<bool> width_changed{true};

void on_stop() { stop_requested.store(true); }
void on_resize() { width_changed.store(true); }

constexpr auto redraw_interval = std::chrono::milliseconds(100);
constexpr auto dated_interval = std::chrono::seconds(5);
constexpr int ucac4_zone_count = 900;
constexpr int tycho2_file_count = 22;

std::string stars_done_in(const std::string& status) {
  const std::size_t at = status.find("Stars done: ");
  if (at == std::string::npos) return {};
  const std::size_t from = at + 12;
  return status.substr(from, status.find_first_not_of("0123456789", from) - from);
}

// z001 ... z900 as 1 ... 900; 0 for any other name.
int zone_number(const std::string& name) {
  if (name.size() != 4 || name[0] != 'z') return 0;
  if (name.find_first_not_of("0123456789", 1) != std::string::npos) return 0;
  return std::atoi(name.c_str() + 1);
}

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
  if (region_.utf8) dash_ = "\u2013";
  if (io_.err_is_terminal && io_.fixed_width == 0) console::on_width_change(on_resize);
}

terminal_host::~terminal_host() = default;

std::size_t terminal_host::width() {
  if (io_.fixed_width != 0) return io_.fixed_width;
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

void terminal_host::set_status_bar(const std::string& text) {
  if (text.empty()) return;  // cleared before each zone; the next text follows
  status_ = text;
  tick();
}

void terminal_host::progress_point(int pass, int pass_estimate, int /*file*/,
                                   int /*files_per_pass*/) {
  pass_ = pass;
  passes_ = pass_estimate;
}

void terminal_host::work_done(double share) {
  done_share_ = share;
  tick();
}

void terminal_host::tick() {
  if (settings_.quiet) return;
  const auto now = std::chrono::steady_clock::now();
  if (io_.err_is_terminal) {
    if (now - last_draw_ < redraw_interval) return;
    last_draw_ = now;
    redraw();
  } else if (now - std::max(last_dated_, started_) >= dated_interval) {
    last_dated_ = now;
    print_dated({});
  }
}

void terminal_host::print_dated(const std::string& text) {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  progress_view view{status_, done_share_, elapsed, 0.0, pass_, passes_};
  const std::string stars = stars_done_in(status_);
  if (!stars.empty() && elapsed > 0.0) view.stars_per_second = std::atof(stars.c_str()) / elapsed;
  // A log line of the run leads, such as "Up_to_mag 1 stars_done:12".
  const std::string line =
      dated_progress_line(view, text.empty() ? time_stamp() : time_stamp() + " " + text + ",");
  console::print(io_.err, "%s\n", line.c_str());
  std::fflush(io_.err);
}

void terminal_host::redraw() {
  const double elapsed =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  progress_view view{status_, done_share_, elapsed, 0.0, pass_, passes_};
  const std::string stars = stars_done_in(status_);
  if (!stars.empty() && elapsed > 0.0) view.stars_per_second = std::atof(stars.c_str()) / elapsed;
  // Never wider than the terminal, so the carriage return always gets back to its start.
  std::string line = "\r";  // built in steps: GCC 12 at -O3 warns falsely on "\r" + string
  line += progress_line(view, width());
  line += "\033[K";
  console::write(io_.err, line);
  std::fflush(io_.err);
  line_open_ = true;
}

void terminal_host::log_line(const std::string& text) {
  if (text.starts_with("Ready.")) {
    ready_line_ = text;  // the result, on stdout once
    return;
  }
  report_skipped();  // the end of a pass: what it could not read, once
  if (settings_.quiet || io_.err_is_terminal) return;
  // The first pass reads everything and takes longest: its end is always
  // shown; later passes every few seconds.
  const auto now = std::chrono::steady_clock::now();
  if (pass_ > 1 && now - last_dated_ < dated_interval) return;
  last_dated_ = now;
  print_dated(text);
}

void terminal_host::finish_progress() {
  if (line_open_) console::write(io_.err, "\r\033[K");
  line_open_ = false;
}

void terminal_host::input_unreadable(const std::string& path, const std::string& reason) {
  if (skipped_.emplace(path, reason).second) unreported_.push_back(path);
}

void terminal_host::report_skipped() {
  if (unreported_.empty()) return;
  finish_progress();
  const std::string not_found = io_error_text(ENOENT);
  // Missing files folded by catalogue and folder; any other failure one by one.
  std::map<std::string, std::vector<int>> missing_zones;
  std::map<std::string, std::vector<std::string>> missing_tycho;
  for (const std::string& path : unreported_) {
    const fs::path p = native_path(path);
    const std::string folder = path_text(p.parent_path());
    const std::string name = path_text(p.filename());
    const std::string& reason = skipped_[path];
    if (reason != not_found) {
      console::print(io_.err, "star290: warning: cannot read %s: %s\n", path.c_str(),
                     reason.c_str());
    } else if (const int zone = zone_number(name); zone > 0) {
      missing_zones[folder].push_back(zone);
    } else {
      missing_tycho[folder].push_back(name);
    }
  }
  for (auto& [folder, zones] : missing_zones) {
    std::sort(zones.begin(), zones.end());
    console::print(io_.err,
                   "star290: warning: %zu of %d UCAC4 zone files are missing from %s: %s\n",
                   zones.size(), ucac4_zone_count, folder.c_str(),
                   folded_numbers(zones, "z%03d", dash_).c_str());
  }
  for (const auto& [folder, names] : missing_tycho) {
    std::string list;
    for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
    console::print(io_.err, "star290: warning: %zu of %d Tycho-2 files are missing from %s: %s\n",
                   names.size(), tycho2_file_count, folder.c_str(), list.c_str());
  }
  unreported_.clear();
  std::fflush(io_.err);
}

void terminal_host::finish() {
  finish_progress();
  report_skipped();
  if (skipped_.empty()) return;
  const std::string not_found = io_error_text(ENOENT);
  const auto missing = std::count_if(skipped_.begin(), skipped_.end(),
                                     [&](const auto& s) { return s.second == not_found; });
  const auto unreadable = static_cast<std::int64_t>(skipped_.size()) - missing;
  std::string what;
  if (missing > 0) what = grouped_digits(missing) + " missing";
  if (unreadable > 0)
    what += (what.empty() ? "" : " and ") + grouped_digits(unreadable) + " unreadable";
  console::print(io_.err, "star290: skipped %s input file%s; the database lacks their stars\n",
                 what.c_str(), skipped_.size() == 1 ? "" : "s");
}

std::string power_off_note(bool power_off_asked, const std::string& result,
                           std::int64_t stars_done) {
  if (!power_off_asked) {
    return "the computer stays on: only " + grouped_digits(stars_done) +
           " stars were written, and --power-off switches it off after more than 100";
  }
  if (result.empty()) {
    return "the computer stays on: the system does not allow this user to switch it off "
           "without asking (run as a user with that right, or as root)";
  }
  if (result == "Shutdown Initiated") return {};
  return "the computer stays on: the system refused to switch it off (" + result + ")";
}

void terminal_host::report_power_off() {
  if (!settings_.power_down || ready_line_.empty()) return;
  if (!ready_shown_) console::print(io_.out, "%s\n", ready_line_.c_str());
  std::fflush(io_.out);
  const std::string stars = ready_line_.substr(ready_line_.find(':') + 1);
  const std::string note =
      power_off_note(power_off_asked_, power_off_result_, std::atoll(stars.c_str()));
  if (!note.empty()) console::print(io_.err, "star290: %s\n", note.c_str());
}

bool terminal_host::ask_yes_no(const std::string& text, const std::string& caption) {
  finish_progress();
  // Where the question comes from, which the window shows by its boxes.
  std::string context;
  if (text.starts_with("Can not find ")) {
    const bool ucac4 = text.find("UCAC4") != std::string::npos;
    const std::string folder = ucac4 ? settings_.ucac4_dir : settings_.tycho2_dir;
    const std::string file = ucac4 ? "z001" : "tyc2.dat.00";
    context = "looked for " + file + " (or " + file + ".gz, " + file + ".bz2) in " + folder + ": ";
    context += kind_of(folder) == path_kind::folder ? "the folder holds none of them"
                                                    : "that is not a folder";
  } else if (text.starts_with("Destination files exist")) {
    int existing = 0;
    for (const auto& name : area_names) {
      const path_kind kind =
          kind_of(join_path(settings_.output_dir, settings_.abbreviation + "_" + name));
      if (kind == path_kind::file || kind == path_kind::folder) ++existing;
    }
    context = std::to_string(existing) + " of the 290 area files " + settings_.abbreviation +
              "_*.290 exist in " + settings_.output_dir + "; Yes replaces all 290";
  }
  if (!context.empty()) console::print(io_.err, "star290: %s\n", context.c_str());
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
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

void terminal_host::show_message(const std::string& text, const std::string& caption,
                                 message_icon icon) {
  finish_progress();
  if (icon == message_icon::information) {
    console::print(io_.out, "%s\n", text.c_str());
    if (text == ready_line_) ready_shown_ = true;
  } else if (!unwritable_.empty()) {
    // The header box: its designed text, then the file that had no room.
    console::print(io_.err, "star290: %s: %s (%s)\n", caption.c_str(), text.c_str(),
                   unwritable_.c_str());
  } else {
    console::print(io_.err, "star290: %s\n", error_box_text(text).c_str());
  }
  std::fflush(io_.out);
}

bool terminal_host::key_held(control_key key) {
  // No pause from a terminal; Ctrl-C and SIGTERM act as the stop key.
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

void terminal_host::area_file_unwritable(const std::string& path, const std::string& reason) {
  unwritable_ = path + ": " + error_box_text(reason);
}

std::string terminal_host::power_off() {
  power_off_asked_ = true;
  power_off_result_ = io_.power_off ? io_.power_off() : std::string();
  return power_off_result_;
}

}  // namespace star290::cli
