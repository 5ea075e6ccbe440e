#include <langinfo.h>

#include <ctime>

#include "platform/local_time.h"

namespace star290 {
namespace {

// The user's locale, read from the environment once; the rest of the program
// keeps the "C" locale, so its own numbers always use ".".
locale_t user_locale() {
  static const locale_t user = [] {
    locale_t locale = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    return locale != nullptr ? locale : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  }();
  return user;
}

}  // namespace

local_time_texts read_local_time() {
  timespec clock{};
  clock_gettime(CLOCK_REALTIME, &clock);
  local_time_texts now;
  localtime_r(&clock.tv_sec, &now.local);
  now.millisecond = static_cast<int>(clock.tv_nsec / 1000000);
  now.date_format = nl_langinfo_l(D_FMT, user_locale());
  now.time_format = nl_langinfo_l(T_FMT, user_locale());
  now.names = user_locale();
  return now;
}

std::string read_decimal_separator() {
  const char* radix = user_locale() != nullptr ? nl_langinfo_l(RADIXCHAR, user_locale()) : nullptr;
  return radix != nullptr && *radix != '\0' ? radix : ".";
}

}  // namespace star290
