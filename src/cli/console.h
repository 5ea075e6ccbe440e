// What the terminal front end asks of the console, on Linux and on Windows.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace star290::cli::console {

// Calls `on_stop` when the user asks the program to stop: Ctrl-C and SIGTERM
// on Linux, Ctrl-C and Ctrl-Break on Windows. on_stop must only set a flag.
void on_stop_request(void (*on_stop)());

// Calls `on_resize` when the terminal's width changes. Windows does not
// announce it: there, the width is read afresh each time.
void on_width_change(void (*on_resize)());
#ifdef _WIN32
inline constexpr bool resizes_announced = false;
#else
inline constexpr bool resizes_announced = true;
#endif

// The columns of the terminal `stream` writes to; 0 when it is none.
std::size_t columns(std::FILE* stream);

// Whether standard input, or `stream`, is an interactive terminal.
bool input_is_terminal();
bool is_terminal(std::FILE* stream);

// The program's arguments as UTF-8 text, the first being the program. On
// Windows they are read afresh from the command line, as the user typed
// them: the argv of main holds them in the ANSI code page, which loses every
// character outside it. On Linux they are argv as given.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Writes UTF-8 text to `stream`, as printf and fputs do. On a Windows
// console the text is written as UTF-16, so it shows whatever the console's
// code page; to a file or a pipe it goes as the UTF-8 bytes.
#ifdef _WIN32
#define STAR290_PRINTF_CHECK __attribute__((format(__MINGW_PRINTF_FORMAT, 2, 3)))
#else
#define STAR290_PRINTF_CHECK __attribute__((format(printf, 2, 3)))
#endif
void print(std::FILE* stream, const char* format, ...) STAR290_PRINTF_CHECK;
void write(std::FILE* stream, std::string_view text);

// The local date and time as "2016-12-14 09:30:15".
std::string local_time_stamp();

// The user's regional settings: whether the terminal shows UTF-8, and the
// decimal separator.
struct user_region {
  bool utf8 = false;
  std::string decimal_separator = ".";
};
user_region read_user_region();

}  // namespace star290::cli::console
