#include <io.h>
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <algorithm>
#include <cstdarg>
#include <ctime>

#include "cli/console.h"
#include "io/path_text.h"
#include "platform/local_time.h"

namespace star290::cli::console {
namespace {

void (*stop_handler)() = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (stop_handler != nullptr) stop_handler();
  return TRUE;
}

// The console `stream` writes to, or nothing when it goes to a file or a
// pipe. Asked once for each of stdout and stderr.
HANDLE console_of(std::FILE* stream) {
  const auto ask = [](std::FILE* s) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(s)));
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) ? handle : nullptr;
  };
  static const HANDLE out = ask(stdout);
  static const HANDLE err = ask(stderr);
  if (stream == stdout) return out;
  if (stream == stderr) return err;
  return ask(stream);
}

}  // namespace

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return {argv, argv + argc};
  std::vector<std::string> arguments;
  for (int i = 0; i < count; ++i) arguments.push_back(utf8_text(wide[i]));
  LocalFree(wide);
  return arguments;
}

void print(std::FILE* stream, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::va_list again;
  va_copy(again, arguments);
  char line[512];  // most texts, such as a row of dump, fit
  const int size = std::vsnprintf(line, sizeof line, format, arguments);
  va_end(arguments);
  if (size >= 0 && static_cast<std::size_t>(size) < sizeof line) {
    write(stream, std::string_view(line, static_cast<std::size_t>(size)));
  } else if (size > 0) {
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.pop_back();
    write(stream, text);
  }
  va_end(again);
}

void write(std::FILE* stream, std::string_view text) {
  const HANDLE console = console_of(stream);
  if (console == nullptr) {
    std::fwrite(text.data(), 1, text.size(), stream);
    return;
  }
  std::fflush(stream);  // what went before through the stream comes first
  const std::wstring wide = wide_text(text);
  std::size_t done = 0;
  while (done < wide.size()) {
    const auto count = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 1 << 14));
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + done, count, &written, nullptr) || written == 0)
      return;
    done += written;
  }
}

void on_stop_request(void (*on_stop)()) {
  stop_handler = on_stop;
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

void on_width_change(void (*)()) {}

std::size_t columns(std::FILE* stream) {
  const auto console = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(console, &info)) return 0;
  const int width = info.srWindow.Right - info.srWindow.Left + 1;
  return width > 0 ? static_cast<std::size_t>(width) : 0;
}

bool input_is_terminal() { return ::_isatty(0) != 0; }
bool is_terminal(std::FILE* stream) { return ::_isatty(::_fileno(stream)) != 0; }

std::string local_time_stamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

user_region read_user_region() {
  user_region region;
  region.utf8 = GetConsoleOutputCP() == CP_UTF8;
  region.decimal_separator = read_decimal_separator();
  return region;
}

}  // namespace star290::cli::console
