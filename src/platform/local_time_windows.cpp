#include <windows.h>

#include <ctime>
#include <string>

#include "platform/local_time.h"

namespace star290 {
namespace {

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
}  // namespace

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

}  // namespace star290
