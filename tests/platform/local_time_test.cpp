// The host's clock: the local time with the user's formats.
#include "platform/local_time.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#endif

#include <cstdlib>
#include <ctime>
#include <string>

namespace star290 {
namespace {

#ifdef _WIN32
std::string ansi_text(const wchar_t* text) {
  char bytes[256] = {};
  WideCharToMultiByte(CP_ACP, 0, text, -1, bytes, sizeof bytes, nullptr, nullptr);
  return bytes;
}

// The clock's stamp reads as Windows itself writes the moment in the user's
// short date and long time formats, names and AM/PM designators included.
TEST(read_local_time, stamps_as_windows_writes_the_users_date_and_time) {
  wchar_t picture[128] = {};
  GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SSHORTDATE, picture, 128);
  if (std::wstring(picture).find(L"yyyy") == std::wstring::npos)
    GTEST_SKIP() << "a short date with a two-digit year, which the stamp widens";
  for (int attempt = 0; attempt < 10; ++attempt) {
    SYSTEMTIME before{};
    GetLocalTime(&before);
    const std::string stamp = time_stamp_text(read_local_time());
    SYSTEMTIME after{};
    GetLocalTime(&after);
    if (before.wSecond != after.wSecond || before.wMinute != after.wMinute) continue;
    wchar_t date[128] = {};
    wchar_t time[128] = {};
    GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, DATE_SHORTDATE, &after, nullptr, date, 128, nullptr);
    GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, 0, &after, nullptr, time, 128);
    EXPECT_EQ(stamp, ansi_text(date) + " " + ansi_text(time));
    return;
  }
  FAIL() << "the clock never stood still for a second";
}
#else
// The formats are the C library's for the locale the environment names.
TEST(read_local_time, reads_the_clock_and_the_formats_of_the_environments_locale) {
  setenv("LC_ALL", "C", 1);
  for (int attempt = 0; attempt < 10; ++attempt) {
    const std::time_t before = std::time(nullptr);
    const local_time_texts now = read_local_time();
    const std::time_t after = std::time(nullptr);
    if (before != after) continue;
    std::tm local{};
    localtime_r(&after, &local);
    EXPECT_EQ(now.date_format, "%m/%d/%y");
    EXPECT_EQ(now.time_format, "%H:%M:%S");
    std::tm read = now.local;
    EXPECT_EQ(std::mktime(&read), std::mktime(&local));
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LT(now.millisecond, 1000);
    return;
  }
  FAIL() << "the clock never stood still for a second";
}
#endif

}  // namespace
}  // namespace star290
