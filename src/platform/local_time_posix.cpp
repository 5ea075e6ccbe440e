/*
 * Reads the system clock once and returns it as local time, together with the format patterns and
 * names of the user's locale.
 */
#include <langinfo.h>

#include <ctime>

#include "platform/local_time.h"

namespace star290 {

local_time_texts read_local_time() {
  // Created on the first call and never freed, since each result carries this handle in names.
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

}  // namespace star290
