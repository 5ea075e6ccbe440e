// The number syntax and the fixed text formats on arbitrary texts and doubles.
//
// Besides staying free of crashes and undefined behaviour, parse_int must
// agree with the C++ library on which texts are 32-bit integers, an integer
// must read the same as a real, and every text the formats produce for a
// finite double must read back as a number.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "numbers/numbers.h"

namespace star290::fuzz {
namespace {

// Leading blanks, an optional sign, digits only, within the 32-bit range.
parsed_number<std::int32_t> reference_int(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  text.remove_prefix(i);
  // from_chars takes "-" but not "+"; a "+" must be followed by a digit.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (text.empty() || text[0] < '0' || text[0] > '9') return {};
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return {};
  return {true, value};
}

void check_texts(std::string_view text) {
  const auto integer = parse_int(text);
  const auto expected = reference_int(text);
  FUZZ_CHECK(integer.ok == expected.ok);
  if (integer.ok) FUZZ_CHECK(integer.value == expected.value);
  if (!integer.ok) FUZZ_CHECK(integer.value == 0);

  const auto real = parse_real(text);
  if (integer.ok) {
    FUZZ_CHECK(real.ok);
    FUZZ_CHECK(real.value == static_cast<long double>(integer.value));
  }
  if (real.ok) {
    FUZZ_CHECK(std::isfinite(real.value));
    // Nothing may follow the number, not even a blank or a decimal comma.
    FUZZ_CHECK(text.find(',') == std::string_view::npos);
    FUZZ_CHECK(text.empty() || text.back() != ' ');
  } else {
    FUZZ_CHECK(real.value == 0.0L);
  }

  const std::string magnitude = magnitude_text(text);
  FUZZ_CHECK(magnitude.empty() == !real.ok);
}

void check_formats(double value) {
  const std::string one = one_decimal_text(value);
  const std::string general = general_number_text(value, ".");
  const std::string comma = general_number_text(value, ",");
  FUZZ_CHECK(!one.empty() && !general.empty() && !comma.empty());
  if (!std::isfinite(value)) return;
  FUZZ_CHECK(one.size() >= 3 && one[one.size() - 2] == '.');
  FUZZ_CHECK(parse_real(one).ok);
  FUZZ_CHECK(parse_real(general).ok);
  // 15 significant digits at most: the value read back is within 1e-14 of it.
  const long double back = parse_real(general).value;
  FUZZ_CHECK(std::fabs(back - value) <= std::fabs(static_cast<long double>(value)) * 1e-14L);
}

}  // namespace
}  // namespace star290::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace star290::fuzz;
  check_texts({reinterpret_cast<const char*>(data), size});
  input_reader input(data, size);
  check_formats(input.next_double());
  const std::string text = star290::int_text(input.next_int32());
  FUZZ_CHECK(star290::parse_int(text).ok);
  return 0;
}
