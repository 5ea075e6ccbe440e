#include "run/run_log.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <langinfo.h>
#endif

#include <ctime>
#include <string_view>
#include <vector>

#include "io/binary_file.h"
#include "io/io_error.h"

namespace star290 {

namespace {

// The conversions of a strftime pattern, each with its flags and modifiers:
// "%-d" is {"%-", 'd'}. Text between conversions has an empty prefix.
struct pattern_piece {
  std::string prefix;  // "%" with flags, width and E/O modifier; empty for plain text
  char conversion = 0;
  std::string text;  // plain text
};

std::vector<pattern_piece> split_pattern(const std::string& pattern) {
  std::vector<pattern_piece> pieces;
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern[i] != '%' || i + 1 == pattern.size()) {
      if (pieces.empty() || !pieces.back().prefix.empty()) pieces.emplace_back();
      pieces.back().text += pattern[i++];
      continue;
    }
    std::size_t j = i + 1;
    while (j < pattern.size() &&
           std::string_view("-_0^#EO123456789").find(pattern[j]) != std::string_view::npos)
      ++j;
    if (j == pattern.size()) {  // a bare "%" at the end stays as it is
      pieces.push_back({"", 0, pattern.substr(i)});
      break;
    }
    pieces.push_back({pattern.substr(i, j - i), pattern[j], ""});
    i = j + 1;
  }
  return pieces;
}

std::string join_pattern(const std::vector<pattern_piece>& pieces) {
  std::string pattern;
  for (const auto& piece : pieces)
    pattern += piece.prefix.empty() ? piece.text : piece.prefix + piece.conversion;
  return pattern;
}

// "%y" (and "%D", which holds it) become four-digit years; time zones ("%Z",
// "%z") go with the blanks before them; "%r", "%T" and "%R" are spelled out
// (the Windows C runtime knows none of them), and a 12-hour hour loses its
// leading zero or blank.
std::string stamp_pattern(const std::string& pattern, const std::string& am_pm_pattern) {
  std::vector<pattern_piece> pieces;
  for (pattern_piece piece : split_pattern(pattern)) {
    switch (piece.conversion) {
      case 'y':
        piece = {"%", 'Y', ""};
        break;
      case 'D':
        piece = {"", 0, stamp_pattern("%m/%d/%y", am_pm_pattern)};
        break;
      case 'r':
        piece = {"", 0, stamp_pattern(am_pm_pattern, "%I:%M:%S %p")};
        break;
      case 'T':
        piece = {"", 0, "%H:%M:%S"};
        break;
      case 'R':
        piece = {"", 0, "%H:%M"};
        break;
      case 'I':
      case 'l':
        piece = {"%-", 'I', ""};
        break;
      case 'Z':
      case 'z':
        while (!pieces.empty() && pieces.back().prefix.empty() && !pieces.back().text.empty() &&
               pieces.back().text.back() == ' ')
          pieces.back().text.pop_back();
        continue;
      default:
        break;
    }
    pieces.push_back(piece);
  }
  std::string result = join_pattern(pieces);
  // A zone at the start leaves the blanks after it.
  while (!result.empty() && result.front() == ' ') result.erase(0, 1);
  return result;
}

#ifdef _WIN32
using name_locale = const void*;
#else
using name_locale = locale_t;
#endif

std::string formatted(const std::string& pattern, const std::tm& local, name_locale names) {
  if (pattern.empty()) return {};
#ifdef _WIN32
  static_cast<void>(names);
  // The C runtime writes glibc's "%-I" (no leading zero) as "%#I".
  std::string runtime_pattern;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    runtime_pattern += pattern[i];
    if (pattern[i] != '%' || i + 1 == pattern.size()) continue;
    ++i;
    runtime_pattern += pattern[i] == '-' ? '#' : pattern[i];
  }
#else
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
#endif
  // The pattern itself never yields an empty text, so 0 means "too small".
  for (std::size_t size = 128; size <= 65536; size *= 4) {
    std::string text(size, '\0');
#ifdef _WIN32
    const std::size_t length =
        std::strftime(text.data(), text.size(), runtime_pattern.c_str(), &local);
#else
    const std::size_t length = strftime_l(text.data(), text.size(), pattern.c_str(), &local,
                                          names != nullptr ? names : c_locale);
#endif
    if (length > 0) {
      text.resize(length);
      return text;
    }
  }
  return {};
}

// A locale's AM/PM time pattern, "%I:%M:%S %p" where it has none.
std::string am_pm_pattern_of(name_locale names) {
#ifdef _WIN32
  const char* pattern = names != nullptr ? "" : nullptr;
#else
  const char* pattern = names != nullptr ? nl_langinfo_l(T_FMT_AMPM, names) : nullptr;
#endif
  return pattern != nullptr && *pattern != '\0' ? pattern : "%I:%M:%S %p";
}

#ifdef _WIN32
// One element of a picture ("MMMM", "ddd", "tt") for the clock in the user's
// language, as text for a strftime pattern ("%" doubled).
std::wstring user_name(const SYSTEMTIME& clock, const wchar_t* element, bool time) {
  wchar_t name[128] = {};
  const int length =
      time ? GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &clock, element, name, 128)
           : GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &clock, element, name, 128, nullptr);
  std::wstring text;
  for (int i = 0; i + 1 < length; ++i)
    text += name[i] == L'%' ? std::wstring(L"%%") : std::wstring(1, name[i]);
  return text;
}

// A Windows date or time picture ("dd.MM.yyyy", "h:mm:ss tt") as a strftime
// pattern ("%d.%m.%Y", "%#I:%M:%S %p") in the ANSI code page. Month and day
// names and the AM/PM designators are the user's, for `clock`, written into
// the pattern: the C runtime knows only English ones.
std::string strftime_pattern_of(const std::wstring& picture, const SYSTEMTIME& clock) {
  std::wstring pattern;
  for (std::size_t i = 0; i < picture.size();) {
    const wchar_t c = picture[i];
    std::size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    if (c == L'\'') {  // quoted text; '' inside is one quote
      std::size_t j = i + 1;
      for (; j < picture.size(); ++j) {
        if (picture[j] != L'\'') {
          pattern += picture[j] == L'%' ? std::wstring(L"%%") : std::wstring(1, picture[j]);
        } else if (j + 1 < picture.size() && picture[j + 1] == L'\'') {
          pattern += L'\'';
          ++j;
        } else {
          break;
        }
      }
      i = j + 1;
      continue;
    }
    switch (c) {
      case L'd':
        pattern += run <= 2 ? std::wstring(run == 1 ? L"%#d" : L"%d")
                            : user_name(clock, run == 3 ? L"ddd" : L"dddd", false);
        break;
      case L'M':
        pattern += run <= 2 ? std::wstring(run == 1 ? L"%#m" : L"%m")
                            : user_name(clock, run == 3 ? L"MMM" : L"MMMM", false);
        break;
      case L'y':
        pattern += run <= 2 ? L"%y" : L"%Y";
        break;
      case L'h':
        pattern += run == 1 ? L"%#I" : L"%I";
        break;
      case L'H':
        pattern += run == 1 ? L"%#H" : L"%H";
        break;
      case L'm':
        pattern += run == 1 ? L"%#M" : L"%M";
        break;
      case L's':
        pattern += run == 1 ? L"%#S" : L"%S";
        break;
      case L't':
        pattern += user_name(clock, run == 1 ? L"t" : L"tt", true);
        break;
      case L'g':
        break;  // the era: none in the Gregorian calendar
      case L'%':
        pattern += std::wstring(2 * run, L'%');
        break;
      default:
        pattern += std::wstring(run, c);
        break;
    }
    i += run;
  }
  const int size =
      WideCharToMultiByte(CP_ACP, 0, pattern.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_ACP, 0, pattern.c_str(), -1, text.data(), size, nullptr, nullptr);
  text.resize(static_cast<std::size_t>(size - 1));
  return text;
}

std::wstring user_picture(LCTYPE kind, const wchar_t* fallback) {
  wchar_t picture[128] = {};
  if (GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, kind, picture, 128) <= 0) return fallback;
  return picture;
}
#endif

}  // namespace

std::string time_stamp_text(const local_time_texts& now) {
  const std::string am_pm = am_pm_pattern_of(now.names);
  const std::string date = formatted(stamp_pattern(now.date_format, am_pm), now.local, now.names);
  const bool midnight = now.local.tm_hour == 0 && now.local.tm_min == 0 && now.local.tm_sec == 0 &&
                        now.millisecond == 0;
  if (midnight) return date;
  return date + " " + formatted(stamp_pattern(now.time_format, am_pm), now.local, now.names);
}

#ifdef _WIN32
local_time_texts read_local_time() {
  SYSTEMTIME clock{};
  GetLocalTime(&clock);
  local_time_texts now;
  now.local.tm_year = clock.wYear - 1900;
  now.local.tm_mon = clock.wMonth - 1;
  now.local.tm_mday = clock.wDay;
  now.local.tm_hour = clock.wHour;
  now.local.tm_min = clock.wMinute;
  now.local.tm_sec = clock.wSecond;
  now.local.tm_isdst = -1;
  std::tm filled = now.local;  // the weekday and day of the year
  if (std::mktime(&filled) != -1) {
    now.local.tm_wday = filled.tm_wday;
    now.local.tm_yday = filled.tm_yday;
  }
  now.millisecond = clock.wMilliseconds;
  now.date_format = strftime_pattern_of(user_picture(LOCALE_SSHORTDATE, L"M/d/yyyy"), clock);
  now.time_format = strftime_pattern_of(user_picture(LOCALE_STIMEFORMAT, L"h:mm:ss tt"), clock);
  return now;
}
#else
local_time_texts read_local_time() {
  static const locale_t user_locale = [] {
    locale_t locale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    return locale != nullptr ? locale : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  timespec clock{};
  clock_gettime(CLOCK_REALTIME, &clock);
  local_time_texts now;
  localtime_r(&clock.tv_sec, &now.local);
  now.millisecond = static_cast<int>(clock.tv_nsec / 1000000);
  now.date_format = nl_langinfo_l(D_FMT, user_locale);
  now.time_format = nl_langinfo_l(T_FMT, user_locale);
  now.names = user_locale;
  return now;
}
#endif

void write_log(const utf8_path& dir, const local_time_texts& now, bool start_new,
               const std::string& text) {
  const std::string path = join_path(dir.text(), run_log_name);
  binary_file log;
  std::int64_t end = 0;
  if (start_new) {
    log = binary_file::create(path);
  } else {
    log = binary_file::open_existing(path);
    end = log.size();
    log.seek(end);
  }
  // No buffer of ours holds the line: once the write returns it is in the
  // file, whatever ends the program afterwards.
  const std::string line = time_stamp_text(now) + ", " + text + "\r\n";
  try {
    log.write(line.data(), line.size());
  } catch (const io_error&) {
    // A write that fails part-way (a full disk) is taken back, so the log
    // keeps whole lines only.
    try {
      log.truncate(end);
    } catch (const io_error&) {
      // The write's error is the one to report.
    }
    throw;
  }
  log.close();
}

}  // namespace star290
