// Number syntax and the fixed text formats shared by the whole program.
//
// Numbers are always read with "." as the decimal point, whatever the user's
// regional settings; only the per-pass log line uses the locale's separator,
// which the caller hands in.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

static_assert(std::numeric_limits<long double>::digits == 64,
              "star290 needs the 80-bit extended long double (x86-64 GCC or Clang)");

namespace star290 {

// A number read from a whole text: whether the text parsed, and its value.
// A text that does not parse has the value 0.
template <typename T>
struct parsed_number {
  bool ok = false;
  T value = 0;
};

// Integer form: leading blanks (spaces only), an optional sign, one or more
// decimal digits, nothing after. Values outside the signed 32-bit range fail.
parsed_number<std::int32_t> parse_int(std::string_view text);

// Real form: leading blanks, an optional sign, then a non-empty rest of
// digits (possibly none), an optional "." with digits (possibly none) and an
// optional exponent ("E"/"e", optional sign, at least one digit); nothing
// after. A rest without a digit before its exponent or end (".", "e5") reads
// as 0. The value is the extended-precision number nearest to the text.
parsed_number<long double> parse_real(std::string_view text);

namespace detail {
// parse_real without its fast path for plain decimals: the two agree on
// every text.
parsed_number<long double> parse_real_general(std::string_view text);
}  // namespace detail

// Signed 32-bit integer in decimal: "-" for negatives, no blanks, no grouping.
std::string int_text(std::int32_t value);
// int_text of value, appended to text.
void append_int_text(std::string& text, std::int32_t value);

// Fixed notation with one digit after ".": the exact decimal expansion is
// rounded to 18 significant digits, then to one decimal, halves away from
// zero each time. 17.999999999999993 gives "18.0", 0.25 gives "0.3".
std::string one_decimal_text(double value);

// The magnitude spinner text as the header states it: the text read as a real
// and divided by 10 (each step rounded to a double), as one_decimal_text; an
// empty text when the text is not a number. "180" gives "18.0".
std::string magnitude_text(std::string_view text);

// General number format of the run log: the value's exact decimal expansion
// rounded to 15 significant digits (halves away from zero), trailing zeros and
// a bare separator dropped, decimal_separator in place of ".". Exponent form
// ("1.5E-6") only below 1e-5 or from 1e15 on. The long double form formats an
// extended value as it is, without rounding it to a double first.
std::string general_number_text(double value, std::string_view decimal_separator);
std::string general_number_text(long double value, std::string_view decimal_separator);

}  // namespace star290
