/*
 * Pins down how text becomes numbers and numbers become text, using tables of edge cases and
 * seeded random values checked against a second route. The parsers return an ok flag with a value,
 * and both are compared, so a refused text must also come back with the value 0. Where the last
 * bit or the sign of zero matters, the 10 meaningful bytes of an extended value are compared
 * instead of using ==. The text writers must send halves away from zero, whereas parsing and
 * nearest_int64 send them to the even neighbour. One test switches the process-wide locale and has
 * to put it back for those after it.
 */
#include "numbers/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numbers/extended_precision.h"
#include "numbers/magnitude_window.h"

namespace star290 {
namespace {

struct int_case {
  const char* name;
  const char* text;
  bool ok;
  // Must be 0 when ok is false, because the loop compares it for refused texts too.
  std::int32_t value;
};

TEST(ParseInt, AcceptsOnlyTheIntegerSyntax) {
  // Blanks are skipped only in front of the sign, and a tab does not count as one. The range ends
  // are not symmetric: -2147483648 is accepted while 2147483648 is refused, so reading the digits
  // into a positive int32 and negating afterwards would lose the minimum.
  const int_case cases[] = {
      {"plain", "2017", true, 2017},
      {"leading blanks", "   2017", true, 2017},
      {"plus sign", "+42", true, 42},
      {"minus sign", "-42", true, -42},
      {"leading zeros", "007", true, 7},
      {"int32 max", "2147483647", true, 2147483647},
      {"int32 min", "-2147483648", true, std::numeric_limits<std::int32_t>::min()},
      {"above int32", "2147483648", false, 0},
      {"below int32", "-2147483649", false, 0},
      {"many digits", "99999999999999999999999", false, 0},
      {"empty", "", false, 0},
      {"blanks only", "   ", false, 0},
      {"lone sign", "-", false, 0},
      {"trailing blank", "2017 ", false, 0},
      {"blank after sign", "- 5", false, 0},
      {"tab", "\t5", false, 0},
      {"point", "5.0", false, 0},
      {"hex", "0x10", false, 0},
      {"letters", "abc", false, 0},
  };
  for (const auto& c : cases) {
    const parsed_number<std::int32_t> got = parse_int(c.text);
    EXPECT_EQ(got.ok, c.ok) << c.name;
    EXPECT_EQ(got.value, c.value) << c.name;
  }
}

struct real_case {
  const char* name;
  const char* text;
  bool ok;
  long double value;
};

TEST(ParseReal, AcceptsOnlyTheRealSyntax) {
  // Digits may be missing on either side of the point, on both, or before an exponent, so "." and
  // "e5" read as 0. An exponent marker still needs digits of its own, which refuses "1e+". Hex,
  // inf and nan are forms strtold would take, so they have to be turned away separately. "1e5000"
  // is well formed but exceeds the largest extended value, about 1.19e4932.
  const real_case cases[] = {
      {"integer", "2017", true, 2017.0L},
      {"leading blank", " 2017", true, 2017.0L},
      {"fraction", "2017.5", true, 2017.5L},
      {"signs", "-2.5", true, -2.5L},
      {"plus", "+2.5", true, 2.5L},
      {"no integer digits", ".5", true, 0.5L},
      {"no fraction digits", "5.", true, 5.0L},
      {"exponent", "1.5E3", true, 1500.0L},
      {"lower exponent with sign", "25e-1", true, 2.5L},
      {"point and exponent", "5.e2", true, 500.0L},
      {"lone point reads 0", ".", true, 0.0L},
      {"exponent without digits before", "e5", true, 0.0L},
      {"signed point", "-.", true, 0.0L},
      {"empty", "", false, 0.0L},
      {"blanks only", "  ", false, 0.0L},
      {"lone minus", "-", false, 0.0L},
      {"lone plus", "+", false, 0.0L},
      {"trailing blank", "2017 ", false, 0.0L},
      {"comma", "2017,5", false, 0.0L},
      {"exponent without digits", "1e", false, 0.0L},
      {"exponent sign only", "1e+", false, 0.0L},
      {"two points", "1.2.3", false, 0.0L},
      {"tab", "\t1", false, 0.0L},
      {"hex", "0x1p3", false, 0.0L},
      {"inf", "inf", false, 0.0L},
      {"nan", "nan", false, 0.0L},
      {"beyond the extended range", "1e5000", false, 0.0L},
  };
  for (const auto& c : cases) {
    const parsed_number<long double> got = parse_real(c.text);
    EXPECT_EQ(got.ok, c.ok) << c.name;
    EXPECT_EQ(got.value, c.value) << c.name;
  }
}

// The expected values need the L suffix: 0.1 rounded to a double first is a different number from
// 0.1L. 1e-4950 lies in the subnormal range, where neighbours are about 3.645e-4951 apart; it is
// about 2.74 such steps and so lands on the third.
TEST(ParseReal, GivesTheExtendedValueNearestToTheText) {
  EXPECT_EQ(parse_real("0.1").value, 0.1L);
  EXPECT_EQ(parse_real("23.4").value, 23.4L);
  EXPECT_EQ(parse_real("1e-4950").value, 1e-4950L);
  // -0 compares equal to 0, so only the sign bit can show that the minus was kept.
  EXPECT_TRUE(std::signbit(parse_real("-0").value));
}

// The C library behind parse_real rounds correctly on every system it is
// built for: texts exactly halfway between two neighbours go to the even one,
// a digit past halfway decides, and every extended value comes back from its
// 21 significant digits as the same bits.
TEST(ParseReal, RoundsHalfwayToEvenAndRoundTripsEveryValue) {
  struct tie_case {
    const char* text;
    long double value;
  };
  const tie_case ties[] = {
      // 1 + 2^-64, halfway between 1 and 1 + 2^-63.
      {"1.0000000000000000000542101086242752217003726400434970855712890625", 1.0L},
      {"1.00000000000000000005421010862427522170037264004349708557128906250000000000001",
       0x1.0000000000000002p0L},
      {"1.0000000000000000000542101086242752217003726400434970855712890624999", 1.0L},
      // 1 + 3 * 2^-64, halfway between 1 + 2^-63 and 1 + 2^-62.
      {"1.0000000000000000001626303258728256651011179201304912567138671875",
       0x1.0000000000000004p0L},
      {"1.0000000000000000001626303258728256651011179201304912567138671874999",
       0x1.0000000000000002p0L},
  };
  // Going through the table in both directions catches a parser that drops digits far to the
  // right: the trailing 1 must lift the tie to the upper neighbour, and the ending 4999 must drop
  // it to the lower one.
  for (const tie_case& c : ties) {
    const parsed_number<long double> got = parse_real(c.text);
    EXPECT_TRUE(got.ok) << c.text;
    EXPECT_EQ(got.value, c.value) << c.text;
  }

  // The seed is fixed and the C++ standard defines this engine's sequence, so a failure comes back
  // with the same draws on another run.
  std::mt19937_64 random(290);
  for (int i = 0; i < 20000; ++i) {
    // Random sign, exponent and significand; one in eight subnormal. No
    // infinities or NaNs: their exponent is never drawn.
    unsigned char bytes[10] = {};
    // The extended format stores its leading significand bit explicitly. The shift leaves bit 63
    // clear for a subnormal, and the OR sets it for a normal number; a nonzero exponent with that
    // bit clear would not be a valid value.
    const std::uint64_t significand =
        i % 8 == 0 ? random() >> 1 : random() | std::uint64_t{1} << 63;
    // Gives 1 to 0x7FFE for normal numbers. Exponent 0 belongs to the subnormals and 0x7FFF to
    // infinities and NaNs.
    const std::uint64_t exponent = i % 8 == 0 ? 0 : 1 + random() % 0x7FFE;
    const auto sign_exponent = static_cast<std::uint16_t>((random() & 0x8000) | exponent);
    // Builds the little-endian x87 layout: eight bytes of significand, then two holding the sign
    // and exponent. A long double takes up more than these 10 bytes in memory, so the copy stops
    // there.
    std::memcpy(bytes, &significand, 8);
    std::memcpy(bytes + 8, &sign_exponent, 2);
    long double value = 0;
    std::memcpy(&value, bytes, 10);
    char text[64];
    // One digit before the point and 20 after it make the 21 significant digits. The longest such
    // text, with a sign and a four-digit exponent, has 29 characters and fits the buffer.
    std::snprintf(text, sizeof text, "%.20Le", value);
    const parsed_number<long double> back = parse_real(text);
    ASSERT_TRUE(back.ok) << text;
    // Comparing 10 bytes leaves out the padding, whose content is unspecified, and still tells -0
    // from 0.
    ASSERT_EQ(std::memcmp(&back.value, &value, 10), 0) << text;
  }
}

// parse_real reads plain decimals by a quicker route than the general parser;
// both must give the same answer, to the bit, on every text: catalogue-like
// fields, long digit strings around the 19-digit limit, and random texts over
// the characters a number can hold.
TEST(ParseReal, QuickAndGeneralRoutesAgree) {
  // The fixed texts sit around the edge of 64-bit arithmetic: any 19-digit number is below 2^64,
  // but a 20-digit one may not be. 18446744073709551615 is 2^64 - 1, and the next text is 2^64
  // itself.
  std::vector<std::string> texts = {"0",
                                    "-0",
                                    "+0",
                                    "-0.000",
                                    ".",
                                    "-.",
                                    "5.",
                                    ".5",
                                    "  -16.3",
                                    "  2.31750494",
                                    "12.146",
                                    "9999999999999999999",
                                    "99999999999999999999",
                                    "18446744073709551615",
                                    "18446744073709551616",
                                    "1844674407370955161.5",
                                    "0.0000000000000000001",
                                    "0.00000000000000000001",
                                    "-1.000000000000000000",
                                    "1234567890.123456789",
                                    "   ",
                                    "",
                                    "+",
                                    "1 ",
                                    " 1",
                                    "1e5",
                                    "1.5E-3",
                                    "--1",
                                    "1..2",
                                    "1.2.3"};
  std::mt19937_64 random(290);
  // Digits are repeated so that 40 of the 47 characters are digits. With an even mix, few random
  // texts would be valid numbers and the comparison would mostly see refusals.
  const std::string alphabet = "0123456789012345678901234567890123456789.. +-eE";
  for (int i = 0; i < 200000; ++i) {
    // Lengths run from 0 to 23, so the empty text is drawn too.
    std::string text(random() % 24, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    texts.push_back(text);
    // A catalogue-like field: blanks, a sign, digits around a point.
    std::string field(random() % 4, ' ');
    if (random() % 2 != 0) field += "-";
    // Up to 11 digits on each side give at most 22 in all, which crosses the 19-digit limit.
    const int whole = static_cast<int>(random() % 12);
    const int fraction = static_cast<int>(random() % 12);
    for (int d = 0; d < whole; ++d) field += static_cast<char>('0' + random() % 10);
    // Fraction digits need a point before them; without any, half the fields still get one, giving
    // both "12" and "12.". With no digits at all, what remains is blanks, a sign or a lone point.
    if (fraction > 0 || random() % 2 != 0) field += '.';
    for (int d = 0; d < fraction; ++d) field += static_cast<char>('0' + random() % 10);
    texts.push_back(field);
  }
  for (const std::string& text : texts) {
    const parsed_number<long double> quick = parse_real(text);
    const parsed_number<long double> general = detail::parse_real_general(text);
    ASSERT_EQ(quick.ok, general.ok) << '"' << text << '"';
    // Values are compared for refused texts as well, so both routes must leave the same bits
    // behind on failure.
    ASSERT_EQ(std::memcmp(&quick.value, &general.value, 10), 0) << '"' << text << '"';
  }
}

// The decimal point stays "." under a regional setting with a comma; runs
// only where such a locale is installed.
TEST(ParseReal, IgnoresTheRegionalDecimalComma) {
  // Copied into a string because a later setlocale call may overwrite the text its result points
  // to.
  const std::string saved = std::setlocale(LC_ALL, nullptr);
  const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE", "fr_FR"};
  bool switched = false;
  for (const char* name : names) {
    // A null result means the locale is not available, and the current one stays in force.
    if (std::setlocale(LC_ALL, name) != nullptr) {
      switched = true;
      break;
    }
  }
  // Nothing has been switched at this point, so leaving early needs no restore.
  if (!switched) GTEST_SKIP() << "no locale with a decimal comma installed";
  const parsed_number<long double> point = parse_real("2017.5");
  const parsed_number<long double> comma = parse_real("2017,5");
  const std::string one_decimal = one_decimal_text(1.25);
  // The results were taken under the comma locale; restoring comes before the checks so that later
  // tests run under the original setting whatever the checks find.
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_TRUE(point.ok);
  EXPECT_EQ(point.value, 2017.5L);
  EXPECT_FALSE(comma.ok);
  EXPECT_EQ(one_decimal, "1.3");
}

TEST(NearestInt64, RoundsAsLlrintl) {
  // In the default rounding mode halves go to the even neighbour: 0.5 gives 0, while 1.5 and 2.5
  // both give 2. 2^63 - 1 is exact in a 64-bit significand and is the largest result that fits.
  // For 2^63, 1e300, infinity and NaN the C standard fixes no result, so the test asks for
  // whatever llrint returns here.
  const long double xs[] = {0.5L,
                            1.5L,
                            2.5L,
                            -0.5L,
                            -1.5L,
                            -2.5L,
                            2.4999L,
                            123.5L,
                            -123.5L,
                            1e18L,
                            0x1p63L - 1.0L,
                            -0x1p63L,
                            0x1p63L,
                            1e300L,
                            -1e300L,
                            0.0L,
                            -0.0L,
                            1e-30L,
                            std::numeric_limits<long double>::quiet_NaN(),
                            std::numeric_limits<long double>::infinity()};
  for (const long double x : xs) EXPECT_EQ(nearest_int64(x), std::llrint(x)) << x;
  std::mt19937_64 random(64);
  std::uniform_real_distribution<double> wide(-1e7, 1e7);
  for (int i = 0; i < 10000; ++i) {
    // Dividing in extended precision fills bits that a double could not hold, so a detour through
    // double has a chance to show.
    const long double x = static_cast<long double>(wide(random)) / 7.0L;
    ASSERT_EQ(nearest_int64(x), std::llrint(x)) << x;
  }
}

TEST(MagnitudeWritable, IsTheExtendedQuotientTest) {
  for (std::int32_t mag10 = -100000; mag10 <= 100000; ++mag10) {
    // Both ends are included. 234 / 10 rounds to the same extended value as the literal 23.4L, so
    // the writable range is -20 to 234, and 235 and -21 fall outside.
    const long double m = static_cast<long double>(mag10) / 10.0L;
    ASSERT_EQ(magnitude_writable(mag10), m >= -2.0L && m <= 23.4L) << mag10;
  }
}

TEST(IntText, WritesPlainDecimal) {
  EXPECT_EQ(int_text(0), "0");
  EXPECT_EQ(int_text(1234567), "1234567");
  EXPECT_EQ(int_text(-5), "-5");
  // The minimum has no positive counterpart in int32, so negating it before writing the digits
  // would overflow.
  EXPECT_EQ(int_text(std::numeric_limits<std::int32_t>::min()), "-2147483648");
  EXPECT_EQ(int_text(std::numeric_limits<std::int32_t>::max()), "2147483647");
}

struct text_case {
  const char* name;
  double value;
  const char* text;
};

TEST(OneDecimalText, RoundsTheExactExpansionHalvesAwayFromZero) {
  // What counts is the stored double, not its short decimal form: 0.15 is held as
  // 0.1499999999999999944 and goes down, while 1.05 is held slightly above the half and goes up.
  // Large values keep 18 significant digits and are filled with zeros: 2^66 is
  // 73786976294838206464, whose 18 leading digits round up to 737869762948382065.
  const text_case cases[] = {
      {"first pass start", -2.0, "-2.0"},
      {"accumulated just below 18", 17.999999999999993, "18.0"},
      {"exact half", 0.25, "0.3"},
      {"exact negative half", -0.25, "-0.3"},
      {"exact half of a large value", 1024.75, "1024.8"},
      {"one point one", 1.1, "1.1"},
      {"1.05 lies above the half", 1.05, "1.1"},
      {"0.15 lies below the half", 0.15, "0.1"},
      {"0.35 lies below the half", 0.35, "0.3"},
      {"zero", 0.0, "0.0"},
      {"negative zero is not below zero", -0.0, "0.0"},
      {"small negative keeps its sign", -0.04, "-0.0"},
      {"small positive", 0.04, "0.0"},
      {"rounds up to a new digit", 9.96, "10.0"},
      {"accumulated pass sum", 1.0 + 0.1, "1.1"},
      {"maximum magnitude", 23.4, "23.4"},
      {"large value", 1e20, "100000000000000000000.0"},
      {"18 significant digits, cut down", 0x1p70, "1180591620717411300000.0"},
      {"18 significant digits, rounded up", 0x1p66, "73786976294838206500.0"},
      {"tiny", 5e-324, "0.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(one_decimal_text(c.value), c.text) << c.name;
}

TEST(OneDecimalText, NamesValuesThatAreNotFinite) {
  EXPECT_EQ(one_decimal_text(std::numeric_limits<double>::infinity()), "INF");
  EXPECT_EQ(one_decimal_text(-std::numeric_limits<double>::infinity()), "-INF");
  EXPECT_EQ(one_decimal_text(std::numeric_limits<double>::quiet_NaN()), "NAN");
}

TEST(MagnitudeText, DividesTheSpinnerTextByTen) {
  // A text that is not a number gives an empty result, and the trailing blank in "180 " is enough
  // for that. "1.25" becomes 0.125 and is then rounded to "0.1".
  const struct {
    const char* text;
    const char* expected;
  } cases[] = {
      {"180", "18.0"}, {"125", "12.5"}, {"300", "30.0"}, {"20", "2.0"},
      {"234", "23.4"}, {" 99", "9.9"},  {"-25", "-2.5"}, {"1.25", "0.1"},
      {"abc", ""},     {"", ""},        {"180 ", ""},    {"1e2", "10.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(magnitude_text(c.text), c.expected) << c.text;
}

TEST(GeneralNumberText, WritesFifteenDigitsWithTheGivenSeparator) {
  // The form is chosen after rounding to 15 significant digits: 999999999999999.9 rounds up to
  // 1e15 and so is written with an exponent. Fixed notation covers 1e-5 up to below 1e15, and
  // trailing zeros are dropped. 1234567890123.125 has 16 digits and is an exact half, so its .13
  // shows the rounding away from zero; half to even would give .12.
  const struct {
    const char* name;
    double value;
    const char* separator;
    const char* text;
  } cases[] = {
      {"whole", 1.0, ".", "1"},
      {"sum just above 18", 18.000000000000004, ".", "18"},
      {"sum just below 18", 17.999999999999993, ".", "18"},
      {"comma", 1.1, ",", "1,1"},
      {"accumulated tenths", 0.1 + 0.2, ",", "0,3"},
      {"negative", -2.0, ".", "-2"},
      {"zero", 0.0, ".", "0"},
      {"fraction below one", 0.5, ".", "0.5"},
      {"fifteen digits kept", 123456.789012345, ".", "123456.789012345"},
      {"short fraction kept", 0.125, ".", "0.125"},
      {"half at the 16th digit", 1234567890123.125, ".", "1234567890123.13"},
      {"negative half at the 16th digit", -1234567890123.125, ".", "-1234567890123.13"},
      {"last fixed below one", 0.00001, ".", "0.00001"},
      {"exponent below 1e-5", 0.0000015, ".", "1.5E-6"},
      {"exponent with comma", -0.0000015, ",", "-1,5E-6"},
      {"last fixed above one", 999999999999999.0, ".", "999999999999999"},
      {"exponent from 1e15", 1e15, ".", "1E15"},
      {"rounds into exponent form", 999999999999999.9, ".", "1E15"},
      {"multi-character separator", 2.5, "dot", "2dot5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(general_number_text(c.value, c.separator), c.text) << c.name;
  }
}

TEST(GeneralNumberText, FormatsAnExtendedValueWithoutRoundingItToADouble) {
  // The first value ends in 51 after its 15th digit and carries up to 6.2; the second ends in 49
  // and stays. Passing through a double would make them the same number and lose the first result.
  const struct {
    const char* name;
    long double value;
    const char* text;
  } cases[] = {
      // Both are 6.19999999999999484856... as a double.
      {"16th digit 5 in extended", 6.1999999999999951L, "6.2"},
      {"16th digit 4 in extended", 6.1999999999999949L, "6.19999999999999"},
      {"exact half at the 16th digit", 1234567890123.125L, "1234567890123.13"},
      {"beyond the double range", 1e4000L, "1E4000"},
      {"below the double range", -2.5e-4000L, "-2.5E-4000"},
      {"smallest subnormal", std::numeric_limits<long double>::denorm_min(),
       "3.64519953188247E-4951"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(general_number_text(c.value, "."), c.text) << c.name;
  }
}

}  // namespace
}  // namespace star290
