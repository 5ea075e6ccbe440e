#include <io.h>
#include <windows.h>
// after windows.h, which it needs
#include <shellapi.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <ctime>

#include "cli/console.h"
#include "io/path_text.h"
#include "platform/local_time.h"

namespace star290::cli::console {
namespace {

void (*stop_handler)() = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  if (stop_handler != nullptr) stop_handler();
  // A closed console ends the process as soon as this returns, or after a
  // few seconds; meanwhile the run ends at its next key test, as for Ctrl-C,
  // and the program's own end comes first.
  if (event == CTRL_CLOSE_EVENT) Sleep(10000);
  return TRUE;
}

HANDLE handle_of(std::FILE* stream) {
  return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
}

// The console `stream` writes to, or nothing when it goes to a file or a
// pipe. Asked once for each of stdout and stderr.
HANDLE console_of(std::FILE* stream) {
  const auto ask = [](std::FILE* s) {
    const HANDLE handle = handle_of(s);
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) ? handle : nullptr;
  };
  static const HANDLE out = ask(stdout);
  static const HANDLE err = ask(stderr);
  if (stream == stdout) return out;
  if (stream == stderr) return err;
  return ask(stream);
}

// The code page of text written to a file or a pipe (see write).
UINT redirected_code_page() {
  static const UINT code_page = [] {
    const UINT console = GetConsoleOutputCP();
    return console == 0 ? CP_UTF8 : console;
  }();
  return code_page;
}

// A console whose mode this program changed, and the mode it had, given back
// when the program ends.
HANDLE changed_console = nullptr;
DWORD mode_before = 0;

void give_mode_back() { SetConsoleMode(changed_console, mode_before); }

// Whether `console` takes escape sequences: switched on here the first time
// it is asked, where the console has them (Windows 10 on); an older console
// refuses.
bool takes_escapes(HANDLE console) {
  static const HANDLE asked = console;
  static const bool takes = [console] {
    DWORD mode = 0;
    if (!GetConsoleMode(console, &mode)) return false;
    if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
    if (!SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
    changed_console = console;
    mode_before = mode;
    std::atexit(give_mode_back);
    return true;
  }();
  return console == asked && takes;
}

// Blanks the console's row from the cursor to its end; the cursor stays.
void blank_rest_of_row(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(console, &info) || info.dwCursorPosition.X >= info.dwSize.X)
    return;
  const auto count = static_cast<DWORD>(info.dwSize.X - info.dwCursorPosition.X);
  DWORD written = 0;
  FillConsoleOutputCharacterW(console, L' ', count, info.dwCursorPosition, &written);
  FillConsoleOutputAttribute(console, info.wAttributes, count, info.dwCursorPosition, &written);
}

// Moves the console's cursor to the start of its row.
void to_start_of_row(HANDLE console) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(console, &info)) return;
  SetConsoleCursorPosition(console, COORD{0, info.dwCursorPosition.Y});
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
    if (redirected_code_page() == CP_UTF8) {
      std::fwrite(text.data(), 1, text.size(), stream);
      return;
    }
    const std::wstring wide = wide_text(text);
    if (wide.empty()) return;
    const int wide_size = static_cast<int>(wide.size());
    const int size = WideCharToMultiByte(redirected_code_page(), 0, wide.data(), wide_size, nullptr,
                                         0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(std::max(size, 0)), '\0');
    WideCharToMultiByte(redirected_code_page(), 0, wide.data(), wide_size, bytes.data(), size,
                        nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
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

// _isatty would also take the NUL device, a character device, for a terminal.
bool input_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}
bool is_terminal(std::FILE* stream) { return console_of(stream) != nullptr; }

void draw_line(std::FILE* stream, std::string_view text) {
  const HANDLE console = console_of(stream);
  if (console == nullptr || takes_escapes(console)) {
    std::string line = "\r";
    line += text;
    line += "\033[K";
    write(stream, line);
    return;
  }
  std::fflush(stream);
  to_start_of_row(console);
  write(stream, text);
  blank_rest_of_row(console);
}

void clear_line(std::FILE* stream) {
  const HANDLE console = console_of(stream);
  if (console == nullptr || takes_escapes(console)) {
    write(stream, "\r\033[K");
    return;
  }
  std::fflush(stream);
  to_start_of_row(console);
  blank_rest_of_row(console);
}

bool console_of_its_own() {
  DWORD processes[2] = {};
  return GetConsoleProcessList(processes, 2) == 1;
}

void wait_for_key(std::string_view prompt) {
  write(stdout, prompt);
  std::fflush(stdout);
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  FlushConsoleInputBuffer(input);
  INPUT_RECORD record{};
  DWORD read = 0;
  while (ReadConsoleInputW(input, &record, 1, &read) && read == 1) {
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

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
