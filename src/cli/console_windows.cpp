#include <io.h>
#include <windows.h>

#include <ctime>

#include "cli/console.h"

namespace star290::cli::console {
namespace {

void (*stop_handler)() = nullptr;

BOOL WINAPI on_console_event(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  if (stop_handler != nullptr) stop_handler();
  return TRUE;
}

}  // namespace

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
  wchar_t separator[8] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8) > 1) {
    char text[16] = {};
    if (WideCharToMultiByte(CP_ACP, 0, separator, -1, text, sizeof text, nullptr, nullptr) > 1)
      region.decimal_separator = text;
  }
  return region;
}

}  // namespace star290::cli::console
