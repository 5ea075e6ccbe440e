/*
 * Pins the byte format of the area files: their names, the header and the star records with their
 * packed angles, magnitudes and ids. Literal bytes fix the layout, because a round trip alone
 * would not notice an encoder and a decoder that are wrong in the same way. Round trips then check
 * that the decoders undo the encoders, and the angle fields are also compared with a long double
 * reference. The tests share constants and small helpers but no changing state, so their order
 * does not matter.
 */
#include "stardb/area_format.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "numbers/extended_precision.h"
#include "stardb/partition.h"

namespace star290 {
namespace {

// Each constant is the double nearest to its value and lies slightly below it. That decides
// results at a rounding edge: exactly pi would be 8388607.5 units of right ascension, while pi_d
// falls just short and gives 8388607, or 0x7FFFFF.
const double two_pi_d = 6.283185307179586;
const double half_pi_d = 1.5707963267948966;
const double pi_d = 3.141592653589793;

using bytes = std::vector<std::uint8_t>;

bytes of(const field24& f) { return bytes(f.begin(), f.end()); }
// A record's array can be longer than its contents, so the copy stops at size.
bytes of(const star_record& r) { return bytes(r.data(), r.data() + r.size); }

std::string description(const header_bytes& h) {
  return std::string(h.begin(), h.begin() + description_size);
}

TEST(AreaNames, ListTheCellsZoneByZone) {
  ASSERT_EQ(area_names.size(), 290u);
  EXPECT_TRUE(std::is_sorted(area_names.begin(), area_names.end()));
  // Equal names in a sorted list stand side by side, so finding no equal neighbours proves that
  // all names differ.
  EXPECT_EQ(std::adjacent_find(area_names.begin(), area_names.end()), area_names.end());
  // Position (1-based) of each zone's first cell, and its last name.
  const struct {
    int position;
    const char* first;
    const char* last;
  } zones[] = {
      {1, "0101.290", "0101.290"},   {2, "0201.290", "0204.290"},   {6, "0301.290", "0308.290"},
      {14, "0401.290", "0412.290"},  {26, "0501.290", "0516.290"},  {42, "0601.290", "0620.290"},
      {62, "0701.290", "0724.290"},  {86, "0801.290", "0828.290"},  {114, "0901.290", "0932.290"},
      {146, "1001.290", "1032.290"}, {178, "1101.290", "1128.290"}, {206, "1201.290", "1224.290"},
      {230, "1301.290", "1320.290"}, {250, "1401.290", "1416.290"}, {266, "1501.290", "1512.290"},
      {278, "1601.290", "1608.290"}, {286, "1701.290", "1704.290"}, {290, "1801.290", "1801.290"},
  };
  for (std::size_t z = 0; z < 18; ++z) {
    const auto first = static_cast<std::size_t>(zones[z].position - 1);
    // A zone ends just before the next one begins: zone 2 starts at position 2 and zone 3 at 6, so
    // its names have indices 1 to 4. The last zone has no successor and ends at 290.
    const std::size_t next = z + 1 < 18 ? static_cast<std::size_t>(zones[z + 1].position - 1) : 290;
    EXPECT_EQ(area_names[first], zones[z].first);
    EXPECT_EQ(area_names[next - 1], zones[z].last);
  }
}

TEST(BuildHeader, PinsTheDefaultHeaderBytes) {
  const header_bytes h = build_header(false, true, "180", "2017", record_type::short_record);
  const std::string text =
      "UCAC4 stars up to magnitude 18.0, Epoch=2017, Record size 7 bytes, no star ID.";
  // The text has 78 characters, and 78 + 31 blanks make the 109 bytes in front of the record size
  // byte.
  ASSERT_EQ(text.size() + 31, description_size);
  EXPECT_EQ(description(h), text + std::string(31, ' '));
  EXPECT_EQ(h[0], 0x55);    // 'U'
  EXPECT_EQ(h[108], 0x20);  // last description byte: a blank
  EXPECT_EQ(h[109], 7);
}

TEST(BuildHeader, ComposesTheDescriptionFromTheSettings) {
  // The composed text is padded with blanks or cut to 109 bytes. The magnitude box holds tenths,
  // so "125" becomes 12.5. In the non-ASCII case a two-byte and a three-byte character each become
  // one question mark, so the epoch is 4 characters long and 31 blanks follow, as for "2017". The
  // 40-digit epoch makes 78 - 4 + 40 = 114 characters, so the last 5 are lost.
  const struct {
    const char* name;
    bool tycho2, ucac4;
    const char* magedit;
    const char* epoch;
    record_type type;
    std::string text;
  } cases[] = {
      {"both catalogues: the closing point is cut off", true, true, "180", "2017",
       record_type::standard_record,
       "TYCHO2 and supplementary UCAC4 stars up to magnitude 18.0, Epoch=2017, Record size 11 "
       "bytes, standard version"},
      {"only Tycho-2", true, false, "180", "2017", record_type::standard_record,
       "TYCHO2 stars up to magnitude 18.0, Epoch=2017, Record size 11 bytes, standard version." +
           std::string(23, ' ')},
      {"magnitude box without a number", false, true, "abc", "2017", record_type::short_record,
       "UCAC4 stars up to magnitude , Epoch=2017, Record size 7 bytes, no star ID." +
           std::string(35, ' ')},
      {"epoch as typed, blanks included", false, true, "125", " 2017.5", record_type::short_record,
       "UCAC4 stars up to magnitude 12.5, Epoch= 2017.5, Record size 7 bytes, no star ID." +
           std::string(28, ' ')},
      {"one byte per non-ASCII character", false, true, "180", "20\xC3\xA9\xE2\x82\xAC",
       record_type::short_record,
       "UCAC4 stars up to magnitude 18.0, Epoch=20??, Record size 7 bytes, no star ID." +
           std::string(31, ' ')},
      {"long epoch text is cut", false, true, "180", "1234567890123456789012345678901234567890",
       record_type::short_record,
       "UCAC4 stars up to magnitude 18.0, Epoch=123456789012345678901234567890123456789"
       "0, Record size 7 bytes, no sta"},
  };
  for (const auto& c : cases) {
    const header_bytes h = build_header(c.tycho2, c.ucac4, c.magedit, c.epoch, c.type);
    ASSERT_EQ(c.text.size(), description_size) << c.name;
    EXPECT_EQ(description(h), c.text) << c.name;
    EXPECT_EQ(h[109], record_size(c.type)) << c.name;
  }
}

// Without a catalogue the description is zero bytes, not blanks, yet the record size byte is still
// set.
TEST(BuildHeader, IsAllZeroWithoutACatalogue) {
  for (const record_type type : {record_type::short_record, record_type::standard_record}) {
    const header_bytes h = build_header(false, false, "180", "2017", type);
    EXPECT_TRUE(
        std::all_of(h.begin(), h.begin() + description_size, [](auto b) { return b == 0; }));
    EXPECT_EQ(h[109], record_size(type));
  }
}

// One angle and the three bytes it must give, lowest byte first.
struct field_case {
  const char* name;
  double value;
  bytes expected;
};

// A full turn is 16777215 units, the largest 24-bit number, so a turn does not wrap to 0. Adding a
// turn to -1e-20 is lost in rounding, so that angle ends at the top of the range and not at 0.
TEST(EncodeRa, ScalesAFullTurnTo24Bits) {
  const field_case cases[] = {
      {"zero", 0.0, {0x00, 0x00, 0x00}},
      {"tiny negative, normalized", normalize_angle(-1e-20), {0xFF, 0xFF, 0xFF}},
      {"largest double below 2pi", two_pi_d, {0xFF, 0xFF, 0xFF}},
      {"just below pi", pi_d, {0xFF, 0xFF, 0x7F}},
      {"one unit", static_cast<double>(two_pi_l / 16777215.0L), {0x01, 0x00, 0x00}},
      {"negative is clamped", -0.5, {0x00, 0x00, 0x00}},
      {"beyond a turn is clamped", 7.0, {0xFF, 0xFF, 0xFF}},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), {0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) EXPECT_EQ(of(encode_ra(c.value)), c.expected) << c.name;
}

// A quarter turn is 8388607 units, stored as a 24-bit two's complement number. The south pole is
// therefore -8388607, or 0x800001, and the one value below it, -8388608, appears just for angles
// beyond that pole. Angles past a pole are clamped, not mirrored back.
TEST(EncodeDec, ScalesAQuarterTurnTo23Bits) {
  const field_case cases[] = {
      {"equator", 0.0, {0x00, 0x00, 0x00}},
      {"north pole", half_pi_d, {0xFF, 0xFF, 0x7F}},
      {"south pole", -half_pi_d, {0x01, 0x00, 0x80}},
      {"one unit south", static_cast<double>(-half_pi_l / 8388607.0L), {0xFF, 0xFF, 0xFF}},
      {"carried across the north pole", 2.0, {0xFF, 0xFF, 0x7F}},
      {"carried across the south pole", -2.0, {0x00, 0x00, 0x80}},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), {0x00, 0x00, 0x00}},
  };
  for (const auto& c : cases) EXPECT_EQ(of(encode_dec(c.value)), c.expected) << c.name;
}

TEST(Encoding, RoundsTiesToEven) {
  const long double unit = two_pi_l / 16777215.0L;
  // Exactly halfway values cannot be doubles here, so check the neighbours of
  // the field boundary 2.5 units: below gives 2, above gives 3.
  const double half = static_cast<double>(2.5L * unit);
  // Rounding to a double may put half on either side of the boundary, so both fields are right
  // here.
  const std::uint32_t field = decode_ra_field(encode_ra(half).data());
  EXPECT_TRUE(field == 2 || field == 3);
  // One step down and one step up lie on opposite sides of the boundary, so the fields are 2 and 3
  // whichever side half itself is on.
  EXPECT_EQ(decode_ra_field(encode_ra(std::nextafter(half, 0.0)).data()) +
                decode_ra_field(encode_ra(std::nextafter(half, 1.0)).data()),
            5u);
}

TEST(Encoding, RoundTripsWithinHalfAUnit) {
  const long double ra_unit = two_pi_l / 16777215.0L;
  const long double dec_unit = half_pi_l / 8388607.0L;
  for (int i = 0; i <= 10000; ++i) {
    // The factor keeps both angles just inside their ranges, so the clamping at the ends plays no
    // part in the measured error.
    const double a = static_cast<double>(two_pi_l * i / 10000.0L) * 0.99999999;
    const double dec = static_cast<double>(half_pi_l * (i - 5000) / 5000.0L) * 0.99999999;
    const double a_back = ra_from_field(decode_ra_field(encode_ra(a).data()));
    const double dec_back = dec_from_field(decode_dec_field(encode_dec(dec).data()));
    // Rounding to the nearest unit is off by at most half a unit, about 1.87e-7 radians for right
    // ascension. The small excess over 0.5 leaves room for the rounding of the doubles themselves.
    ASSERT_LE(std::fabs(a_back - a), ra_unit * 0.5000001L) << a;
    ASSERT_LE(std::fabs(dec_back - dec), dec_unit * 0.5000001L) << dec;
  }
  // The end fields must decode to exactly these doubles, hence no tolerance.
  EXPECT_EQ(dec_from_field(8388607), half_pi_d);
  EXPECT_EQ(dec_from_field(-8388607), -half_pi_d);
  EXPECT_EQ(ra_from_field(16777215), two_pi_d);
}

// The fields as designed, in extended precision.
std::uint32_t reference_ra_field(double a) {
  // The cast comes before the product, so both the product and the quotient are computed as long
  // double.
  const long double q = static_cast<long double>(a) * 16777215 / two_pi_l;
  // Written as a negation so that NaN, which fails every ordered comparison, also gives 0 and
  // never reaches the integer conversion.
  if (!(q > 0.0L)) return 0;
  if (q >= 16777215) return 16777215;
  return static_cast<std::uint32_t>(nearest_int64(q));
}

std::int32_t reference_dec_field(double dec) {
  const long double q = 8388607.0L * dec / half_pi_l;
  // NaN would pass both range checks below and reach the integer conversion, so it is caught
  // first.
  if (std::isnan(q)) return 0;
  if (q <= -8388608.0L) return -8388608;
  if (q >= 8388607) return 8388607;
  return static_cast<std::int32_t>(nearest_int64(q));
}

TEST(Encoding, MatchesTheExtendedFormulaBitForBit) {
  // The doubles nearest to every 37th place where a field steps up, and on
  // either side of them: there the extended quotient lies within a hair of a
  // half. Then a million values over each range and its ends.
  std::vector<double> ras, decs;
  const auto add_around = [](std::vector<double>& to, double x) {
    // After four steps down, the nine values pushed are four below x, x itself and four above it.
    // The targets -10 and 10 lie outside all values used here, so they just set the direction.
    for (int i = 0; i < 4; ++i) x = std::nextafter(x, -10.0);
    for (int i = 0; i < 9; ++i, x = std::nextafter(x, 10.0)) to.push_back(x);
  };
  // The step of 37 gives 453439 boundaries, with nine doubles around each. As 37 is odd, k
  // alternates between even and odd, so boundaries above both kinds of field are tried.
  for (std::int64_t k = 0; k <= 16777215; k += 37)
    add_around(ras, static_cast<double>((k + 0.5L) * two_pi_l / 16777215.0L));
  for (std::int64_t k = -8388608; k <= 8388607; k += 37) {
    add_around(decs, static_cast<double>((k + 0.5L) * half_pi_l / 8388607.0L));
  }
  std::mt19937_64 random(7);
  // Both ranges reach past the valid angles, 0 to 2pi and -pi/2 to pi/2, so the clamping is
  // compared as well.
  std::uniform_real_distribution<double> turn(-0.1, 6.4);
  std::uniform_real_distribution<double> across(-1.7, 1.7);
  for (int i = 0; i < 1000000; ++i) {
    ras.push_back(turn(random));
    decs.push_back(across(random));
  }
  for (const double x : {0.0, -0.0, two_pi_d, half_pi_d, -half_pi_d, pi_d})
    for (std::vector<double>* to : {&ras, &decs}) add_around(*to, x);
  int wrong = 0;
  for (const double a : ras) {
    // The counter grows on each mismatch, but just the first ten over both loops are printed, in
    // hexadecimal so that the exact double can be reproduced.
    if (decode_ra_field(encode_ra(a).data()) != reference_ra_field(a) && ++wrong <= 10)
      ADD_FAILURE() << std::hexfloat << "ra " << a;
  }
  for (const double dec : decs) {
    if (decode_dec_field(encode_dec(dec).data()) != reference_dec_field(dec) && ++wrong <= 10)
      ADD_FAILURE() << std::hexfloat << "dec " << dec;
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Decoding, SignExtendsTheDeclination) {
  const std::uint8_t lowest[] = {0x00, 0x00, 0x80};
  const std::uint8_t minus_one[] = {0xFF, 0xFF, 0xFF};
  const std::uint8_t highest[] = {0xFF, 0xFF, 0x7F};
  EXPECT_EQ(decode_dec_field(lowest), -8388608);
  EXPECT_EQ(decode_dec_field(minus_one), -1);
  EXPECT_EQ(decode_dec_field(highest), 8388607);
  // The same three bytes that mean -1 as a declination are the largest right ascension, because
  // that field has no sign.
  EXPECT_EQ(decode_ra_field(minus_one), 16777215u);
}

TEST(MagnitudeByte, StoresTheLowEightBits) {
  const struct {
    std::int32_t mag10;
    std::uint8_t byte;
  } cases[] = {{-20, 0xEC}, {-1, 0xFF}, {0, 0x00}, {100, 0x64}, {234, 0xEA}};
  for (const auto& c : cases) EXPECT_EQ(magnitude_byte(c.mag10), c.byte) << c.mag10;
  // The range has 255 values, so each gets a byte of its own. -20 is stored as 256 - 20 = 236,
  // just above the 234 of the faint end, and the decoder can tell negative magnitudes by that.
  for (std::int32_t m = -20; m <= 234; ++m) ASSERT_EQ(decode_mag10(magnitude_byte(m)), m);
}

// A UCAC4 id is zone * 2^20 + number: 900 * 1048576 + 123456 = 943841856. A Tycho-2 id is the
// negative of tyc1 * 65536 + tyc2, with 2^30 added for tyc3 = 2 and 2^15 for tyc3 = 3. For 4628
// and 237 the sum is 303300845, and 303333613 with the flag for 3. Other tyc3 values set no flag,
// so 4 gives the same id as 1.
TEST(StarIds, MatchTheCatalogueNumbering) {
  EXPECT_EQ(ucac4_star_id(1, 1), 1048577);
  EXPECT_EQ(ucac4_star_id(900, 123456), 943841856);
  EXPECT_EQ(tycho2_star_id(1, 1, 1), -65537);
  EXPECT_EQ(tycho2_star_id(4628, 237, 1), -303300845);
  EXPECT_EQ(tycho2_star_id(4628, 237, 2), -1377042669);
  EXPECT_EQ(tycho2_star_id(4628, 237, 3), -303333613);
  EXPECT_EQ(tycho2_star_id(4628, 237, 4), tycho2_star_id(4628, 237, 1));
}

// Ids are computed modulo 2^32: zone 2048 gives 2048 * 2^20 = 2^31, which reads as the lowest
// int32. Negating that lowest value gives itself again, as in the first Tycho-2 case.
TEST(StarIds, WrapInsteadOfOverflowing) {
  constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(ucac4_star_id(2048, 0), min);
  EXPECT_EQ(ucac4_star_id(2047, 1048575), max);
  EXPECT_EQ(ucac4_star_id(2047, 1048576), min);
  EXPECT_EQ(tycho2_star_id(0, min, 1), min);
  EXPECT_EQ(tycho2_star_id(32768, 0, 1), min);
  EXPECT_EQ(tycho2_star_id(max, max, 2), 1073807361);
}

TEST(StarIds, SplitBackIntoTheirParts) {
  for (const std::int32_t tyc3 : {1, 2, 3}) {
    // 16383 and 32767 are the largest parts that leave bits 30 and 15 free for the tyc3 flags.
    for (const auto& [tyc1, tyc2] : {std::pair{1, 1}, {4628, 237}, {16383, 32767}, {9537, 1}}) {
      const tycho2_id_parts parts = split_tycho2_id(tycho2_star_id(tyc1, tyc2, tyc3));
      EXPECT_EQ(parts.tyc1, tyc1);
      EXPECT_EQ(parts.tyc2, tyc2);
      EXPECT_EQ(parts.tyc3, tyc3);
    }
  }
  // No flag is stored for 0, so it reads back as 1.
  EXPECT_EQ(split_tycho2_id(tycho2_star_id(4628, 237, 0)).tyc3, 1);
  for (const auto& [zone, number] : {std::pair{1, 1}, {900, 123456}, {450, 1048575}}) {
    const ucac4_id_parts parts = split_ucac4_id(ucac4_star_id(zone, number));
    EXPECT_EQ(parts.zone, zone);
    EXPECT_EQ(parts.star_number, number);
  }
}

// A short record is right ascension, declination and magnitude, 3 + 3 + 1 bytes, and the id passed
// in is dropped. A standard record puts the id first, lowest byte first: -303333613 is 0xEDEB7F13
// and is stored as 13 7F EB ED.
TEST(MakeRecord, PinsBothRecordLayouts) {
  const star_record short_record =
      make_record(record_type::short_record, 12345, pi_d, -half_pi_d, -20);
  EXPECT_EQ(of(short_record), (bytes{0xFF, 0xFF, 0x7F, 0x01, 0x00, 0x80, 0xEC}));
  EXPECT_TRUE(std::all_of(short_record.bytes.begin() + 7, short_record.bytes.end(),
                          [](std::uint8_t b) { return b == 0; }));
  const star_record standard =
      make_record(record_type::standard_record, tycho2_star_id(4628, 237, 3), 0.0, half_pi_d, 100);
  EXPECT_EQ(of(standard),
            (bytes{0x13, 0x7F, 0xEB, 0xED, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0x7F, 0x64}));
  const star_record ucac4 =
      make_record(record_type::standard_record, ucac4_star_id(900, 123456), 0.0, 0.0, 0);
  EXPECT_EQ(of(ucac4), (bytes{0x40, 0xE2, 0x41, 0x38, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(DecodeRecord, ReadsBackWhatMakeRecordWrote) {
  const double ra = 1.2345, dec = -0.4321;
  for (const record_type type : {record_type::short_record, record_type::standard_record}) {
    const star_record r = make_record(type, ucac4_star_id(17, 4242), ra, dec, 137);
    ASSERT_EQ(r.size, record_size(type));
    const decoded_record d = decode_record(type, r.data());
    EXPECT_EQ(d.has_id, type == record_type::standard_record);
    EXPECT_EQ(d.id, type == record_type::standard_record ? ucac4_star_id(17, 4242) : 0);
    // The fields are compared with freshly encoded ones and not with the angles, which rounding
    // has changed.
    EXPECT_EQ(d.ra_field, decode_ra_field(encode_ra(ra).data()));
    EXPECT_EQ(d.dec_field, decode_dec_field(encode_dec(dec).data()));
    EXPECT_EQ(d.mag10, 137);
  }
}

TEST(DecodeHeader, ReadsBackTheSettingsOfBuildHeader) {
  // In the cut epoch case 65 bytes stand before the epoch, so 44 of its 46 characters fit and it
  // is reported as incomplete. When the cut falls later, in the record text, the epoch is still
  // whole. An all-zero description gives empty texts and counts as complete.
  const struct {
    const char* name;
    bool tycho2, ucac4;
    const char* magedit;
    const char* epoch;
    record_type type;
    const char* magnitude_text;
    const char* epoch_back;
    bool complete;
  } cases[] = {
      {"default", false, true, "180", "2017", record_type::short_record, "18.0", "2017", true},
      {"both, cut in the record text", true, true, "180", "2017", record_type::standard_record,
       "18.0", "2017", true},
      {"Tycho-2, leading blank", true, false, "125", " 2017.5", record_type::standard_record,
       "12.5", " 2017.5", true},
      {"no magnitude number", false, true, "abc", "2000", record_type::short_record, "", "2000",
       true},
      {"epoch cut short", true, true, "234", "2017.12345678901234567890123456789012345678901",
       record_type::standard_record, "23.4", "2017.123456789012345678901234567890123456789", false},
      {"no catalogue", false, false, "180", "2017", record_type::standard_record, "", "", true},
  };
  for (const auto& c : cases) {
    const header_bytes h = build_header(c.tycho2, c.ucac4, c.magedit, c.epoch, c.type);
    // The old text shows that a successful decode clears the message.
    std::string problem = "old";
    const header_fields f = decode_header(h, problem);
    EXPECT_EQ(problem, "") << c.name;
    EXPECT_EQ(f.tycho2_selected, c.tycho2) << c.name;
    EXPECT_EQ(f.ucac4_selected, c.ucac4) << c.name;
    EXPECT_EQ(f.magnitude_text, c.magnitude_text) << c.name;
    EXPECT_EQ(f.epoch_text, c.epoch_back) << c.name;
    EXPECT_EQ(f.epoch_complete, c.complete) << c.name;
    EXPECT_EQ(f.type, c.type) << c.name;
  }
}

TEST(DecodeHeader, NamesWhatBuildHeaderCannotHaveWritten) {
  const header_bytes good = build_header(false, true, "180", "2017", record_type::short_record);
  // Returns a copy of the good header with the bytes from at overwritten, so each case differs
  // from a valid header in one place.
  const auto with = [&](std::size_t at, std::string_view text) {
    header_bytes h = good;
    std::copy(text.begin(), text.end(), h.begin() + static_cast<std::ptrdiff_t>(at));
    return h;
  };
  // Byte 28 starts the magnitude and byte 60 is the b of "bytes". With that b damaged the record
  // text is no longer recognised, so everything after "Epoch=" up to the padding is taken as the
  // epoch and reported as no number.
  const struct {
    const char* name;
    header_bytes header;
    const char* problem;
  } cases[] = {
      {"record size 9", with(109, "\x09"), "record size byte 9 is neither 7 nor 11"},
      {"record size 11, text for 7", with(109, "\x0B"),
       "the description names the other record size than byte 109 (11)"},
      {"control byte", with(50, "\x01"), "description byte 50 is not printable ASCII"},
      {"unknown catalogue", with(0, "USNO"),
       "the description does not start with a catalogue text"},
      {"damaged record text", with(60, "X"),
       "the epoch \"2017, Record size 7 Xytes, no star ID.\" in the description is no number"},
      {"damaged magnitude", with(28, "1x"),
       "the magnitude \"1x.0\" in the description is no number"},
  };
  for (const auto& c : cases) {
    std::string problem;
    decode_header(c.header, problem);
    EXPECT_EQ(problem, c.problem) << c.name;
  }
}

TEST(DecodeAreaName, ReadsBackTheAreaOfEveryName) {
  for (const std::string& name : area_names) {
    area_cell cell;
    ASSERT_TRUE(decode_area_name(name, cell)) << name;
    // The middle of the cell lies in the area of that name.
    const double width = 2 * pi_d / cells_per_zone[static_cast<std::size_t>(cell.zone - 1)];
    // Zone and cell numbers start at 1 and the arrays at 0. The boundaries are in degrees, so
    // their mean is converted to radians.
    const double middle_dec = (zone_boundaries[static_cast<std::size_t>(cell.zone - 1)] +
                               zone_boundaries[static_cast<std::size_t>(cell.zone)]) /
                              2 * pi_d / 180;
    // Subtracting 0.5 gives the middle: cell 1 of the 4 in zone 2 is centred at 0.5 * pi/2, about
    // 0.785. Far from the borders, rounding cannot move the point into a neighbouring cell.
    EXPECT_EQ(area_file_name((cell.cell - 0.5) * width, middle_dec), name);
    area_cell short_form;
    ASSERT_TRUE(decode_area_name(name.substr(0, 4), short_form));
    EXPECT_EQ(short_form.zone, cell.zone);
    EXPECT_EQ(short_form.cell, cell.cell);
  }
  // Zone 1 has a single cell, so 0105 names none, and the zones end at 18. The other names fail by
  // their length, ending or prefix.
  area_cell cell;
  for (const char* wrong : {"0105.290", "1901", "0101.29", "", "0101.290x", "tyc_0101.290"})
    EXPECT_FALSE(decode_area_name(wrong, cell)) << wrong;
}

}  // namespace
}  // namespace star290
