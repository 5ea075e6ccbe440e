// What the terminal front end asks of the console, on Linux and on Windows.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace star290::cli::console {

// Calls `on_stop` when the user asks the program to stop: Ctrl-C and SIGTERM
// on Linux; Ctrl-C, Ctrl-Break and closing the console on Windows, where a
// closed console leaves the program a few seconds to end the run as a stop
// key does. on_stop must only set a flag.
void on_stop_request(void (*on_stop)());
// Those ways, as the help texts name them.
#ifdef _WIN32
inline constexpr const char* stop_ways = "Ctrl-C, Ctrl-Break or closing the console";
#else
inline constexpr const char* stop_ways = "Ctrl-C or SIGTERM";
#endif
// The window's program, as the help texts name it.
#ifdef _WIN32
inline constexpr const char* window_program = "star290-gui.exe";
#else
inline constexpr const char* window_program = "star290-gui";
#endif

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

// Whether standard input, or `stream`, is an interactive terminal: on
// Windows a console, not the NUL device or a pipe.
bool input_is_terminal();
bool is_terminal(std::FILE* stream);

// The one line a progress display keeps drawing again in place, on the
// terminal `stream`: `text` from the start of the line, the rest of the line
// cleared, the cursor after the text. On Linux, and on a Windows console that
// takes escape sequences (switched on here), "\r", the text and "erase to the
// end of the line"; on an older Windows console the console's own calls move
// the cursor and blank the rest of the line, so no escape code shows.
void draw_line(std::FILE* stream, std::string_view text);
// Blanks that line, the cursor left at its start.
void clear_line(std::FILE* stream);

// Whether the program was started in a console of its own that closes when
// it ends, with nothing to read what it says: on Windows a double-click in
// Explorer (no other process shares the console); never on Linux.
bool console_of_its_own();
// Writes `prompt` to the console and waits until a key is pressed there.
void wait_for_key(std::string_view prompt);

// The program's arguments as UTF-8 text, the first being the program. On
// Windows they are read afresh from the command line, as the user typed
// them: the argv of main holds them in the ANSI code page, which loses every
// character outside it. On Linux they are argv as given.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Writes UTF-8 text to `stream`, as printf and fputs do. On a Windows
// console the text is written as UTF-16, so it shows whatever the console's
// code page. To a file or a pipe it goes in the console's output code page,
// the one `type`, `more` and PowerShell read a program's output with (a
// character the code page lacks becomes "?"); as the UTF-8 bytes where that
// code page is UTF-8 (chcp 65001), and where there is no console at all.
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
