#include "numbers/time_stamp.h"

#ifndef _WIN32
#include <langinfo.h>
#endif

#include <cstddef>
#include <ctime>
#include <string_view>
#include <vector>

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

using name_locale = decltype(local_time_texts::names);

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

}  // namespace

std::string time_stamp_text(const local_time_texts& now) {
  const std::string am_pm = am_pm_pattern_of(now.names);
  const std::string date = formatted(stamp_pattern(now.date_format, am_pm), now.local, now.names);
  const bool midnight = now.local.tm_hour == 0 && now.local.tm_min == 0 && now.local.tm_sec == 0 &&
                        now.millisecond == 0;
  if (midnight) return date;
  return date + " " + formatted(stamp_pattern(now.time_format, am_pm), now.local, now.names);
}

}  // namespace star290
