/*
 * Compares read_real_field and read_int_field with the general parsers parse_real and parse_int
 * over one large set of texts. The set joins fixed edge cases, an enumeration of short texts and
 * seeded random fields. Value and ok flag must agree for each text, even when parsing fails, so
 * both sides must also leave the same value behind on failure.
 */
#include "tycho2/tycho_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace star290 {
namespace {

// Every text of up to five characters over the characters a field can hold,
// the texts around the 19-digit limit, and random fields as the catalogue
// writes them (blanks, a sign, digits around a point), some with a character
// out of place.
std::vector<std::string> field_texts() {
  std::vector<std::string> texts = {"9999999999999999999",
                                    "99999999999999999999",
                                    "18446744073709551616",
                                    "0.0000000000000000001",
                                    "-1234567890.12345678",
                                    "   2147483647",
                                    "-2147483648",
                                    "2147483648",
                                    "123456789",
                                    " 123456789",
                                    "-0",
                                    "-0.000"};
  const std::string alphabet = " 09.+-ex";
  std::vector<std::string> shorter = {""};
  // Each round appends the 8 characters to the texts of the previous length, starting from the
  // empty text. That gives 8 + 64 + 512 + 4096 + 32768 = 37448 texts.
  for (int length = 1; length <= 5; ++length) {
    std::vector<std::string> longer;
    for (const std::string& text : shorter)
      for (const char c : alphabet) longer.push_back(text + c);
    texts.insert(texts.end(), longer.begin(), longer.end());
    shorter = std::move(longer);
  }
  // The fixed seed gives the same fields on every run, so a failing text comes up again.
  std::mt19937_64 random(290);
  for (int i = 0; i < 100000; ++i) {
    std::string field(random() % 4, ' ');
    if (random() % 2 != 0) field += random() % 2 != 0 ? "-" : "+";
    const int whole = static_cast<int>(random() % 10);
    const int fraction = static_cast<int>(random() % 10);
    for (int d = 0; d < whole; ++d) field += static_cast<char>('0' + random() % 10);
    // Fraction digits force a point; without them it appears half the time, so both "12" and "12."
    // occur.
    if (fraction > 0 || random() % 2 != 0) field += '.';
    for (int d = 0; d < fraction; ++d) field += static_cast<char>('0' + random() % 10);
    if (random() % 8 == 0 && !field.empty()) field[random() % field.size()] = " .e,"[random() % 4];
    texts.push_back(field);
  }
  return texts;
}

TEST(TychoFields, ReadAsTheNumberParsersRead) {
  for (const std::string& text : field_texts()) {
    const parsed_number<long double> real = read_real_field(text);
    const parsed_number<long double> expected_real = parse_real(text);
    ASSERT_EQ(real.ok, expected_real.ok) << '"' << text << '"';
    // Ten bytes hold the value of an 80-bit x87 long double; the padding behind them is
    // indeterminate. Comparing bytes also tells -0 from 0, which == does not.
    ASSERT_EQ(std::memcmp(&real.value, &expected_real.value, 10), 0) << '"' << text << '"';
    const parsed_number<std::int32_t> integer = read_int_field(text);
    const parsed_number<std::int32_t> expected_integer = parse_int(text);
    ASSERT_EQ(integer.ok, expected_integer.ok) << '"' << text << '"';
    ASSERT_EQ(integer.value, expected_integer.value) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace star290
