/*
 * Checks how tycho_decoder turns one catalogue line into star numbers, a magnitude in tenths and a
 * position in radians at a chosen epoch. Test lines are real main-file lines or built supplement
 * lines, with single fields overwritten at their 1-based columns. A table covers the fields at the
 * catalogue epoch, where motion has no time to act. The remaining tests move the epoch to check
 * proper motion, and the cases in which a position must stay where it is.
 */
#include "tycho2/tycho_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tycho2/tycho_test_lines.h"

namespace star290 {
namespace {

using testing::line_of;
using testing::main_head_line;
using testing::place;
using testing::supplement_line;

// Set before decoding, so that a line without a usable position can be seen to leave both values
// alone. No declination equals -2.0, which lies below -pi/2.
constexpr double untouched_ra = -1.0;
constexpr double untouched_dec = -2.0;

// Degrees to radians as a star at its catalogue epoch comes out: no motion.
double radians(double degrees) {
  // The product is formed in long double and rounded to double once, because the results are
  // compared with EXPECT_EQ; a factor already rounded to double could change the last bit.
  return static_cast<double>(static_cast<long double>(degrees) *
                             0.0174532925199432957692369076848861L);
}

// Drops the result of parse_line; the table test decodes each line a second time to check it.
tycho_star parse(const std::string& line, tycho_file_kind kind, double epoch) {
  tycho_star star;
  star.ra = untouched_ra;
  star.dec = untouched_dec;
  tycho_decoder(epoch).parse_line(line, kind, star);
  return star;
}

// Line 1 of the head: TYC 1-8-1, mean position 2.31750494 2.23184345,
// BT = VT = 12.146.
std::string main_line() { return main_head_line(1); }
// Both texts must be six characters wide, as the fields are: a shorter one would leave the end of
// the old value in place.
std::string with_magnitudes(std::string_view bt, std::string_view vt) {
  return place(place(main_line(), 111, bt), 124, vt);
}

// Table values of mag10 for lines that give no star.
constexpr std::int32_t unusable = -1000;
// Such a line still gives a position and parse_line returns true; only mag10 stays empty. For an
// unusable line parse_line returns false.
constexpr std::int32_t no_magnitude = -2000;

// The TYC numbers are checked for unusable lines too; a part that cannot be read is expected as 0.
struct line_case {
  const char* name;
  std::string line;
  tycho_file_kind kind;
  std::int32_t mag10;
  std::int32_t tyc1, tyc2, tyc3;
  double ra_degrees, dec_degrees;  // ignored for unusable lines
};

TEST(ParseTychoLine, FieldsAtTheCatalogueEpoch) {
  constexpr auto main = tycho_file_kind::main;
  constexpr auto suppl = tycho_file_kind::supplement;
  // Expected for TYC1 4628 with TYC2 237 in a main file, together with mag10 20, whether the other
  // fields are blank or filled. A supplement line with these numbers is read from its own fields.
  constexpr double fixed_ra = 37.954560666666666;
  constexpr double fixed_dec = 89.26410897222222;
  const std::string blank_bt_vt = with_magnitudes("      ", "      ");
  // BT 10.000 with VT 9.000 expects 89, which fits V = VT - 0.09 * (BT - VT) = 8.91. Equal
  // magnitudes of 10.250 give 102.5 tenths and round to the even 102. A line that ends inside a
  // field is read as far as it goes: 113 characters leave "12." of BT, hence 120, and 35
  // characters leave 2.231 of the declination.
  const line_case cases[] = {
      {"main line", main_line(), main, 121, 1, 8, 1, 2.31750494, 2.23184345},
      {"X flag: observed position", main_head_line(11), main, 122, 1, 41, 1, 1.80874194,
       2.31573611},
      {"V from VT and BT", with_magnitudes("10.000", " 9.000"), main, 89, 1, 8, 1, 2.31750494,
       2.23184345},
      {"V tie rounds to even", with_magnitudes("10.250", "10.250"), main, 102, 1, 8, 1, 2.31750494,
       2.23184345},
      {"only BT", with_magnitudes("11.000", "      "), main, 110, 1, 8, 1, 2.31750494, 2.23184345},
      {"only VT", with_magnitudes("      ", " 7.500"), main, 75, 1, 8, 1, 2.31750494, 2.23184345},
      {"no magnitude", blank_bt_vt, main, no_magnitude, 1, 8, 1, 2.31750494, 2.23184345},
      {"a magnitude beyond any mag10 is no magnitude", with_magnitudes("  1e19", "      "), main,
       no_magnitude, 1, 8, 1, 2.31750494, 2.23184345},
      {"left-aligned VT does not parse", with_magnitudes("10.000", "9.0   "), main, 100, 1, 8, 1,
       2.31750494, 2.23184345},
      {"decimal comma in VT", with_magnitudes("10.000", " 9,000"), main, 100, 1, 8, 1, 2.31750494,
       2.23184345},
      {"left-aligned RA", place(main_line(), 16, "2.31750494  "), main, unusable, 1, 8, 1, 0, 0},
      {"decimal comma in Dec", place(main_line(), 29, "  2,23184345"), main, unusable, 1, 8, 1, 0,
       0},
      {"blank TYC3", place(main_line(), 12, " "), main, unusable, 1, 8, 0, 0, 0},
      {"TYC2 not a number", place(main_line(), 6, "0000x"), main, unusable, 1, 0, 1, 0, 0},
      {"negative TYC1", place(main_line(), 1, "-001"), main, unusable, -1, 8, 1, 0, 0},
      {"TYC1 beyond the regions", place(main_line(), 1, "9538"), main, unusable, 9538, 8, 1, 0, 0},
      {"TYC1 zero", place(main_line(), 1, "0000"), main, unusable, 0, 8, 1, 0, 0},
      {"negative TYC2", place(main_line(), 6, "-0036"), main, unusable, 1, -36, 1, 0, 0},
      {"TYC2 beyond 15 bits", place(main_line(), 6, "32768"), main, unusable, 1, 32768, 1, 0, 0},
      {"largest TYC2", place(main_line(), 6, "32767"), main, 121, 1, 32767, 1, 2.31750494,
       2.23184345},
      {"line ends inside BT", main_line().substr(0, 113), main, 120, 1, 8, 1, 2.31750494,
       2.23184345},
      {"line ends inside Dec", main_line().substr(0, 35), main, no_magnitude, 1, 8, 1, 2.31750494,
       2.231},
      {"line ends before Dec", main_line().substr(0, 27), main, unusable, 1, 8, 1, 0, 0},
      {"empty line", "", main, unusable, 0, 0, 0, 0, 0},
      {"X flag without observed position", main_head_line(11).substr(0, 152), main, unusable, 1, 41,
       1, 0, 0},
      {"fixed values, blank fields", line_of(206, {{1, "4628 00237"}}), main, 20, 4628, 237, 0,
       fixed_ra, fixed_dec},
      {"fixed values replace a line", place(main_line(), 1, "4628 00237 3"), main, 20, 4628, 237, 3,
       fixed_ra, fixed_dec},
      {"supplement",
       supplement_line("0001 00013 1", "  1.12551889", "  2.26739556", "   27.7", "   -0.5",
                       "12.000", "11.000"),
       suppl, 109, 1, 13, 1, 1.12551889, 2.26739556},
      {"supplement without motion",
       supplement_line("9537 00387 1", "359.99917361", "-82.5", "", "", "", " 4.250"), suppl, 42,
       9537, 387, 1, 359.99917361, -82.5},
      {"supplement columns differ",
       place(supplement_line("0001 00013 1", "  1.0", "  2.0", "", "", "", ""), 111, "12.000"),
       suppl, no_magnitude, 1, 13, 1, 1.0, 2.0},
      {"no fixed values in a supplement",
       supplement_line("4628 00237 1", "  1.0", "  2.0", "", "", " 9.000", " 9.000"), suppl, 90,
       4628, 237, 1, 1.0, 2.0},
      {"supplement fixed TYC, no position",
       supplement_line("4628 00237 1", "", "  2.0", "", "", " 9.000", " 9.000"), suppl, unusable,
       4628, 237, 1, 0, 0},
  };
  for (const line_case& c : cases) {
    // These are the catalogue epochs of the two kinds, so the motion columns add nothing and
    // positions can be compared exactly.
    const double epoch = c.kind == main ? 2000.0 : 1991.25;
    const tycho_star star = parse(c.line, c.kind, epoch);
    tycho_star again;
    EXPECT_EQ(tycho_decoder(epoch).parse_line(c.line, c.kind, again), c.mag10 != unusable)
        << c.name;
    if (c.mag10 == unusable || c.mag10 == no_magnitude) {
      EXPECT_EQ(star.mag10, std::nullopt) << c.name;
    } else {
      EXPECT_EQ(star.mag10, c.mag10) << c.name;
    }
    EXPECT_EQ(star.tyc1, c.tyc1) << c.name;
    EXPECT_EQ(star.tyc2, c.tyc2) << c.name;
    EXPECT_EQ(star.tyc3, c.tyc3) << c.name;
    // A line without a magnitude counts as usable here, so its position is checked like that of
    // any other star.
    const bool usable = c.mag10 != unusable;
    EXPECT_EQ(star.ra, usable ? radians(c.ra_degrees) : untouched_ra) << c.name;
    EXPECT_EQ(star.dec, usable ? radians(c.dec_degrees) : untouched_dec) << c.name;
  }
}

TEST(ParseTychoLine, ProperMotionCarriesToTheEpoch) {
  // TYC 1-8-1 moves by (-16.3, -9.0) mas per year from 2000.0.
  const tycho_star star = parse(main_line(), tycho_file_kind::main, 2100.0);
  // A degree has 3.6e6 mas, so 100 years at -9.0 mas lower the declination by 0.00025 degrees. It
  // is worked out first because the right ascension needs its cosine: the catalogue gives that
  // motion already multiplied by the cosine.
  const double dec = (2.23184345 - 100 * 9.0 / 3.6e6) * M_PI / 180;
  const double ra = (2.31750494 - 100 * 16.3 / std::cos(dec) / 3.6e6) * M_PI / 180;
  EXPECT_NEAR(star.dec, dec, 1e-15);
  EXPECT_NEAR(star.ra, ra, 1e-15);

  // The fixed values move too, and near the pole the motion in right
  // ascension is divided by the cosine of the new declination.
  const tycho_star pole = parse(line_of(20, {{1, "4628 00237 1"}}), tycho_file_kind::main, 2100.0);
  const double pole_dec = (89.26410897222222 - 100 * 11.85 / 3.6e6) * M_PI / 180;
  // The cosine is about 0.0128 here, so 4448 mas along the sky become roughly 0.096 degrees of
  // right ascension. Rounding differences grow in the same way, and the tolerance below is wider
  // for it.
  const double pole_ra =
      (37.954560666666666 + 100 * 44.48 / std::cos(pole_dec) / 3.6e6) * M_PI / 180;
  EXPECT_NEAR(pole.dec, pole_dec, 1e-14);
  EXPECT_NEAR(pole.ra, pole_ra, 1e-13);
  EXPECT_EQ(pole.mag10, 20);

  // The supplement's catalogue epoch is 1991.25.
  const tycho_star suppl =
      parse(supplement_line("0001 00013 1", "  1.0", "  2.0", "  360.0", " 3600.0", "", " 9.0"),
            tycho_file_kind::supplement, 2001.25);
  // Ten years at 3600 mas make 0.01 degrees in declination; 360 mas a year make 0.001 degrees
  // before the division by the cosine.
  EXPECT_NEAR(suppl.dec, radians(2.01), 1e-15);
  EXPECT_NEAR(suppl.ra, radians(1.0 + 0.001 / std::cos(suppl.dec)), 1e-15);
}

TEST(ParseTychoLine, PositionsWithoutMotionStayPut) {
  // The observed position of an X-flag line ignores the motion columns.
  const std::string x_line = place(main_head_line(11), 42, "  100.0|  100.0");
  // The text placed above fills both motion fields, columns 42 to 56. If it were used, 50 years at
  // 100 mas would shift the declination by 5 arcseconds.
  EXPECT_EQ(parse(x_line, tycho_file_kind::main, 2050.0).dec, radians(2.31573611));
  // Motions that are not numbers count as 0.
  const tycho_star star =
      parse(place(main_line(), 42, "  abc  | 1.0.0 "), tycho_file_kind::main, 2050.0);
  // Unreadable motion does not make the line unusable: magnitude and position come out as at the
  // catalogue epoch.
  EXPECT_EQ(star.mag10, 121);
  EXPECT_EQ(star.ra, radians(2.31750494));
  EXPECT_EQ(star.dec, radians(2.23184345));
}

}  // namespace
}  // namespace star290
