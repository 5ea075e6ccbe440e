#include "cli/terminal_host.h"

#include <langinfo.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <iostream>
#include <thread>

#include "io/io_error.h"
#include "platform/power_off.h"
#include "run/run_log.h"

namespace star290::cli {
namespace {

std::atomic<bool> stop_requested{false};

extern "C" void on_stop_signal(int) { stop_requested.store(true); }

std::string format_duration(double seconds) {
  const long total = static_cast<long>(seconds + 0.5);
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

}  // namespace

void install_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

terminal_host::terminal_host(convert_settings settings)
    : settings_(std::move(settings)),
      // The user's regional settings are used for the log alone; the rest of
      // the program keeps the "C" locale, so numbers always use ".".
      user_locale_(newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr))),
      tty_(isatty(STDERR_FILENO) == 1),
      started_(std::chrono::steady_clock::now()) {
  if (user_locale_ == nullptr) user_locale_ = newlocale(LC_ALL_MASK, "C", nullptr);
}

terminal_host::~terminal_host() {
  if (user_locale_ != nullptr) freelocale(user_locale_);
}

void terminal_host::set_status_bar(const std::string& text) {
  if (text.empty()) return;  // cleared before each zone; the next text follows
  status_ = text;
  redraw();
}

void terminal_host::progress_point(int pass, int pass_estimate, int file, int files_per_pass) {
  if (pass_estimate <= 0 || files_per_pass <= 0) return;
  done_share_ = ((pass - 1) + static_cast<double>(file - 1) / files_per_pass) / pass_estimate;
}

void terminal_host::redraw() {
  if (!tty_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  const double elapsed = std::chrono::duration<double>(now - started_).count();
  std::string line = "\r\033[K" + status_;
  char share[32];
  std::snprintf(share, sizeof share, "   %.1f%%", done_share_ * 100.0);
  line += share;
  if (done_share_ > 0.01) line += ", " + format_duration(elapsed / done_share_ - elapsed) + " left";
  std::fputs(line.c_str(), stderr);
  line_open_ = true;
}

void terminal_host::log_line(const std::string& text) {
  if (tty_) return;  // the progress line already shows where the run stands
  std::fprintf(stderr, "%s\n", text.c_str());
}

void terminal_host::finish_progress() {
  if (line_open_) std::fputs("\n", stderr);
  line_open_ = false;
}

bool terminal_host::ask_yes_no(const std::string& text, const std::string& caption) {
  finish_progress();
  if (settings_.assume_yes) {
    std::fprintf(stderr, "%s: %s yes\n", caption.c_str(), text.c_str());
    return true;
  }
  if (isatty(STDIN_FILENO) != 1) {
    std::fprintf(stderr, "%s: %s no (use --yes to answer yes)\n", caption.c_str(), text.c_str());
    return false;
  }
  std::fprintf(stderr, "%s: %s [y/N] ", caption.c_str(), text.c_str());
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return answer == "y" || answer == "Y" || answer == "yes" || answer == "Yes";
}

void terminal_host::show_message(const std::string& text, const std::string& caption,
                                 message_icon icon) {
  finish_progress();
  if (icon == message_icon::information)
    std::printf("%s\n", text.c_str());
  else if (!unwritable_.empty())
    std::fprintf(stderr, "star290: %s: %s (%s)\n", caption.c_str(), text.c_str(),
                 unwritable_.c_str());
  else
    std::fprintf(stderr, "star290: %s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stdout);
}

bool terminal_host::key_held(control_key key) {
  // No pause from a terminal; Ctrl-C and SIGTERM act as the stop key.
  return key == control_key::f4 && stop_requested.load();
}

void terminal_host::sleep_ms(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void terminal_host::beep() {
  if (tty_) std::fputc('\a', stderr);
}

local_time_texts terminal_host::local_time() { return read_local_time(); }

std::string terminal_host::decimal_separator() {
  const char* radix = nl_langinfo_l(RADIXCHAR, user_locale_);
  return radix != nullptr && *radix != '\0' ? radix : ".";
}

void terminal_host::area_file_unwritable(const std::string& path, const std::string& reason) {
  unwritable_ = path + ": " + error_box_text(reason);
}

std::string terminal_host::power_off() { return star290::power_off(); }

void terminal_host::input_unreadable(const std::string& path, const std::string& reason) {
  if (!reported_.insert(path).second) return;
  finish_progress();
  std::fprintf(stderr, "star290: warning: cannot read %s: %s\n", path.c_str(), reason.c_str());
}

}  // namespace star290::cli
