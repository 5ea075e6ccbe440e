#include "numbers/numbers.h"

#include <locale.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

namespace star290 {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Index of the first character after the leading blanks (spaces only).
std::size_t skip_blanks(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  return i;
}

std::size_t skip_sign(std::string_view text, std::size_t i) {
  return i < text.size() && (text[i] == '+' || text[i] == '-') ? i + 1 : i;
}

std::size_t skip_digits(std::string_view text, std::size_t i) {
  while (i < text.size() && is_digit(text[i])) ++i;
  return i;
}

#ifdef _WIN32
// The program keeps the "C" locale on Windows (no per-call locales in its C
// runtime), and MinGW's strtold rounds exactly as glibc's does.
long double strtold_c(const char* text) { return std::strtold(text, nullptr); }
#else
// The "C" locale, so that "." is the decimal point under any regional setting.
locale_t c_locale() {
  static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}
long double strtold_c(const char* text) { return strtold_l(text, nullptr, c_locale()); }
#endif

// The magnitude of a number in scientific form: digits[0] '.' digits[1..]
// times 10^exponent. digits holds no trailing zeros; zero is the empty string.
struct decimal {
  std::string digits;
  int exponent = 0;
};

void drop_trailing_zeros(decimal& d) {
  while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
}

// The exact decimal expansion of a finite double or long double. A double has
// at most 767 significant digits; a long double m * 2^-k (m < 2^64) at most
// 20 + k * log10(5), for which the precision is worked out from the exponent.
template <typename Real>
decimal exact_decimal(Real value) {
  decimal d;
  if (value == 0) return d;
  int binary_exponent = 0;
  std::frexp(value, &binary_exponent);
  const int fraction_bits = std::numeric_limits<Real>::digits - binary_exponent;
  const int precision = fraction_bits > 0 ? 24 + fraction_bits * 7 / 10
                                          : std::numeric_limits<Real>::max_exponent10 + 1;
  std::string buf(static_cast<std::size_t>(precision) + 32, '\0');
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value),
                                 std::chars_format::scientific, precision);
  const std::string_view text(buf.data(), static_cast<std::size_t>(res.ptr - buf.data()));
  const std::size_t e = text.find('e');
  d.digits.push_back(text[0]);
  d.digits.append(text.substr(2, e - 2));
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  d.exponent);
  drop_trailing_zeros(d);
  return d;
}

// Adds one unit in the last place of a digit string; a carry out of the first
// digit makes the string "1" followed by zeros and raises the exponent.
void increment(decimal& d) {
  for (std::size_t i = d.digits.size(); i-- > 0;) {
    if (d.digits[i] != '9') {
      ++d.digits[i];
      return;
    }
    d.digits[i] = '0';
  }
  d.digits.insert(d.digits.begin(), '1');
  ++d.exponent;
}

// Keeps the first `keep` significant digits, rounding halves away from zero
// (the digits are exact, so a first dropped digit of 5 or more is at least
// a half). keep may be 0 or negative: then only a carry can remain.
void round_digits(decimal& d, long keep) {
  if (keep >= static_cast<long>(d.digits.size())) return;
  const bool up = keep >= 0 && d.digits[static_cast<std::size_t>(keep)] >= '5';
  if (keep <= 0) {
    // Nothing is kept: either zero, or one unit of the place above the first digit.
    d.digits.assign(up ? 1 : 0, '1');
    if (up) d.exponent += 1;
    return;
  }
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) increment(d);
  drop_trailing_zeros(d);
}

// The digit of d at the decimal place 10^place.
char digit_at(const decimal& d, int place) {
  const long index = static_cast<long>(d.exponent) - place;
  if (index < 0 || index >= static_cast<long>(d.digits.size())) return '0';
  return d.digits[static_cast<std::size_t>(index)];
}

template <typename Real>
std::string non_finite_text(Real value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

template <typename Real>
std::string general_text(Real value, std::string_view decimal_separator) {
  if (!std::isfinite(value)) return non_finite_text(value);
  decimal d = exact_decimal(value);
  if (d.digits.empty()) return "0";
  round_digits(d, 15);

  std::string text = value < 0 ? "-" : "";
  if (d.exponent < -5 || d.exponent >= 15) {
    text += d.digits[0];
    if (d.digits.size() > 1) {
      text += decimal_separator;
      text += d.digits.substr(1);
    }
    text += 'E';
    text += std::to_string(d.exponent);
    return text;
  }
  if (d.exponent < 0) {
    text += '0';
  } else {
    for (int place = d.exponent; place >= 0; --place) text += digit_at(d, place);
  }
  const int last_place = d.exponent - static_cast<int>(d.digits.size()) + 1;
  if (last_place < 0) {
    text += decimal_separator;
    for (int place = -1; place >= last_place; --place) text += digit_at(d, place);
  }
  return text;
}

}  // namespace

parsed_number<std::int32_t> parse_int(std::string_view text) {
  const std::size_t sign = skip_blanks(text);
  const std::size_t start = skip_sign(text, sign);
  const std::size_t end = skip_digits(text, start);
  if (end == start || end != text.size()) return {};
  const bool negative = text[sign] == '-';
  const std::int64_t limit = negative ? 2147483648LL : 2147483647LL;
  std::int64_t magnitude = 0;
  for (std::size_t i = start; i < end; ++i) {
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > limit) return {};
  }
  return {true, static_cast<std::int32_t>(negative ? -magnitude : magnitude)};
}

namespace {

// Powers of ten up to 10^19, each exact as a long double (5^19 < 2^64).
constexpr std::array<long double, 20> exact_powers_of_ten = [] {
  std::array<long double, 20> powers{};
  long double p = 1.0L;
  for (long double& power : powers) {
    power = p;
    p *= 10.0L;
  }
  return powers;
}();

// The common catalogue field: blanks, a sign, at most 19 digits with or
// without a ".", no exponent. The digits form an integer below 2^64 and the
// divisor a power of ten, both exact, so one correctly rounded division gives
// the nearest extended value. Anything else is left to the general parser
// (false).
bool parse_plain_decimal(std::string_view text, parsed_number<long double>& out) {
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // The digits before the ".", then those after it; at most 19 in all.
  std::uint64_t digits = 0;
  const std::size_t first = i;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
    digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
  std::size_t count = i - first;
  std::size_t fraction = 0;
  if (i < n && text[i] == '.') {
    const std::size_t point = ++i;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i)
      digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
    fraction = i - point;
    count += fraction;
  }
  // Anything else after the number, or more digits than are exact: the
  // general parser decides (the digits may have wrapped, unused then).
  if (i != n || count == 0 || count > 19) return false;
  long double value = static_cast<long double>(digits);
  if (fraction > 0) value /= exact_powers_of_ten[fraction];
  out = {true, negative ? -value : value};
  return true;
}

}  // namespace

parsed_number<long double> parse_real(std::string_view text) {
  parsed_number<long double> plain;
  if (parse_plain_decimal(text, plain)) return plain;
  return detail::parse_real_general(text);
}

namespace detail {

parsed_number<long double> parse_real_general(std::string_view text) {
  const std::size_t sign = skip_blanks(text);
  const std::size_t rest = skip_sign(text, sign);
  std::size_t i = skip_digits(text, rest);
  bool has_digit = i > rest;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = i + 1;
    i = skip_digits(text, fraction);
    has_digit = has_digit || i > fraction;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    const std::size_t exponent = skip_sign(text, i + 1);
    i = skip_digits(text, exponent);
    if (i == exponent) return {};
  }
  if (i == rest || i != text.size()) return {};
  if (!has_digit) return {true, 0.0L};

  // The syntax is settled; the C library converts the digits exactly, from
  // the sign on so that "-0" keeps its sign.
  const std::string number(text.substr(sign));
  const long double value = strtold_c(number.c_str());
  // A number beyond the extended range has no nearest value to stand for it.
  if (std::isinf(value)) return {};
  return {true, value};
}

}  // namespace detail

std::string int_text(std::int32_t value) { return std::to_string(value); }

void append_int_text(std::string& text, std::int32_t value) {
  char digits[12];  // "-2147483648"
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  text.append(digits, end);
}

std::string one_decimal_text(double value) {
  if (!std::isfinite(value)) return non_finite_text(value);
  decimal d = exact_decimal(value);
  round_digits(d, 18);
  // Keep the digits down to the tenths (place -1): the hundredths digit of the
  // exact 18-digit value decides, so a 5 there is at least a half.
  round_digits(d, static_cast<long>(d.exponent) + 2);

  std::string text = value < 0 ? "-" : "";
  if (d.exponent < 0 || d.digits.empty()) {
    text += '0';
  } else {
    for (int place = d.exponent; place >= 0; --place) text += digit_at(d, place);
  }
  text += '.';
  text += digit_at(d, -1);
  return text;
}

std::string magnitude_text(std::string_view text) {
  const parsed_number<long double> parsed = parse_real(text);
  if (!parsed.ok) return {};
  const double magnitude = static_cast<double>(parsed.value);
  return one_decimal_text(static_cast<double>(static_cast<long double>(magnitude) / 10.0L));
}

std::string general_number_text(double value, std::string_view decimal_separator) {
  return general_text(value, decimal_separator);
}

std::string general_number_text(long double value, std::string_view decimal_separator) {
  return general_text(value, decimal_separator);
}

}  // namespace star290
