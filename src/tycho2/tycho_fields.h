// The number fields of a Tycho-2 line, read as parse_real and parse_int read
// them, inline for the forms nearly every field has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "numbers/numbers.h"

namespace star290 {

namespace detail {

// 10^k for k = 0 to 19, each exact as a long double (5^19 < 2^64).
inline constexpr long double field_powers_of_ten[20] = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
    1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L};

inline bool is_field_digit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

}  // namespace detail

// parse_real(text), bit for bit. A plain decimal (leading blanks, a sign, one
// to 19 digits with or without a ".", no exponent, nothing after) is read
// here: its digits form an integer and its fraction a power of ten, both
// exact, so the one correctly rounded division of the two is the extended
// value nearest to the text. Every other text is left to parse_real.
inline parsed_number<long double> read_real_field(std::string_view text) {
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // The digits before the ".", then those after it; they may wrap past 19,
  // which leaves the text to parse_real.
  std::uint64_t digits = 0;
  const std::size_t first = i;
  for (; i < n && detail::is_field_digit(text[i]); ++i)
    digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
  std::size_t count = i - first;
  std::size_t fraction = 0;
  if (i < n && text[i] == '.') {
    const std::size_t point = ++i;
    for (; i < n && detail::is_field_digit(text[i]); ++i)
      digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
    fraction = i - point;
    count += fraction;
  }
  if (i != n || count == 0 || count > 19) return parse_real(text);
  long double value = static_cast<long double>(digits);
  if (fraction > 0) value /= detail::field_powers_of_ten[fraction];
  return {true, negative ? -value : value};
}

// parse_int(text), bit for bit: leading blanks, a sign, digits, nothing
// after. A text of at most 9 characters is read here, where no value can
// leave the 32-bit range; a longer one is left to parse_int.
inline parsed_number<std::int32_t> read_int_field(std::string_view text) {
  const std::size_t n = text.size();
  if (n > 9) return parse_int(text);
  std::size_t i = 0;
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  const std::size_t first = i;
  std::int32_t value = 0;
  for (; i < n && detail::is_field_digit(text[i]); ++i) value = value * 10 + (text[i] - '0');
  if (i == first || i != n) return {};
  return {true, negative ? -value : value};
}

}  // namespace star290
