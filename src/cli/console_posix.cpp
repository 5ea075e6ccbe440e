/*
 * Maps the console calls onto POSIX: signals become callbacks, ioctl and isatty answer questions
 * about the terminal, and escape sequences redraw the progress line. Each registration function
 * stores a plain pointer that its signal handler then calls, so the callback registered last is
 * the one in force. The drawing functions send their bytes through write, which does not flush the
 * stream.
 */
#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include "cli/console.h"
#include "platform/local_time.h"

namespace star290::cli::console {
namespace {

void (*stop_handler)() = nullptr;
void (*resize_handler)() = nullptr;

extern "C" void on_stop_signal(int) {
  if (stop_handler != nullptr) stop_handler();
}
extern "C" void on_resize_signal(int) {
  if (resize_handler != nullptr) resize_handler();
}

}  // namespace

std::vector<std::string> utf8_arguments(int argc, char** argv) { return {argv, argv + argc}; }

void print(std::FILE* stream, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stream, format, arguments);
  va_end(arguments);
}

void write(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

void on_stop_request(void (*on_stop)()) {
  // Stored before sigaction, so a signal that comes right after finds the callback in place.
  stop_handler = on_stop;
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART here: a blocking read that the signal interrupts fails with EINTR instead of
  // waiting on.
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void on_width_change(void (*on_resize)()) {
  resize_handler = on_resize;
  struct sigaction action {};
  action.sa_handler = on_resize_signal;
  sigemptyset(&action.sa_mask);
  // A resize should not disturb the run, so interrupted reads and writes are resumed.
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, nullptr);
}

std::size_t columns(std::FILE* stream) {
  winsize size{};
  if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0) return size.ws_col;
  return 0;
}

bool input_is_terminal() { return isatty(STDIN_FILENO) == 1; }
bool is_terminal(std::FILE* stream) { return isatty(fileno(stream)) == 1; }

void draw_line(std::FILE* stream, std::string_view text) {
  std::string line = "\r";  // built in steps: GCC 12 at -O3 warns falsely on "\r" + string
  line += text;
  line += "\033[K";
  write(stream, line);
}

void clear_line(std::FILE* stream) { write(stream, "\r\033[K"); }

bool console_of_its_own() { return false; }

void wait_for_key(std::string_view prompt) {
  // A terminal in its usual mode hands over keys with Enter.
  write(stdout, prompt);
  std::fflush(stdout);
  // Takes the whole line, so no leftover keys answer a later read; end of input ends the wait too.
  for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
  }
}

std::string local_time_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

user_region read_user_region() {
  locale_t user = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
  if (user == nullptr) user = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  user_region region;
  if (user == nullptr) return region;
  const char* codeset = nl_langinfo_l(CODESET, user);
  // Compared before freelocale, because the codeset text belongs to the locale.
  region.utf8 = codeset != nullptr && std::string(codeset) == "UTF-8";
  freelocale(user);
  region.decimal_separator = read_decimal_separator();
  return region;
}

}  // namespace star290::cli::console
