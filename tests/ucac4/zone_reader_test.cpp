/*
 * Tests the decoding of UCAC4 records on two levels. The Ucac4DecodeTest cases give the fields of
 * single records to ucac4_decoder and compare positions, magnitudes and the Tycho-2 label with
 * values worked out here. The ZoneReaderTest cases write a small zone file into a temporary
 * folder, run ucac4_reader over it and look at the stars that reached the handed_stars sink. Two
 * kinds of failure are told apart: a file that cannot be opened comes back as a read_problem,
 * while a cut record or a failing read throws io_error.
 */
#include "ucac4/zone_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "io/io_error.h"
#include "stardb/area_format.h"
#include "stardb/partition.h"
#include "support/file_faults.h"
#include "support/handed_stars.h"
#include "support/temp_dir.h"
#include "ucac4/ucac4_catalogue.h"
#include "zone_records.h"

namespace star290 {
namespace {

using testing::handed_stars;
using testing::open_descriptors;
using testing::record_id;
using testing::record_of_mag10;
using testing::write_zone_file;
using testing::zone_record;

// Radians per milliarcsecond, pi / 648000000, so 3600000 mas become one degree. K and H are long
// double because the expected values repeat the formula in extended precision and are rounded to
// double only at the end.
constexpr long double K = 4.8481368110953599358e-9L;
constexpr long double H = 1.5707963267948966192564L;
constexpr std::int32_t zone_7 = 7 * 1048576;  // identifiers of zone 7 before the running number

// ra 105 deg, dec -60 deg: area 0404.290, fields AA AA 4A and AB AA AA.
zone_record star_in_0404(std::int32_t mag10) {
  zone_record r = record_of_mag10(mag10);
  r.ra = 378000000;
  r.spd = 108000000;
  return r;
}

std::uint16_t area_of(const std::string& name) {
  // A name that is not in the list gives area_names.size(), which is the index of no area, so a
  // mistyped name shows up as a failed comparison.
  return static_cast<std::uint16_t>(std::find(area_names.begin(), area_names.end(), name) -
                                    area_names.begin());
}

class ZoneReaderTest : public ::testing::Test {
 protected:
  // The stars of the zone file, decoded as input 6 (zone 7) into records of `type`.
  std::vector<decoded_star> decode(record_type type = record_type::standard_record) {
    // A new sink for each call keeps the stars of two runs apart. If the reader throws, the
    // assignment to problem is skipped and it keeps its value from the call before.
    handed_stars handed;
    problem = reader.decode(6, path.string(), type, handed);
    return handed.stars;
  }

  // The running numbers the stars' identifiers hold.
  static std::vector<std::int32_t> numbers(const std::vector<decoded_star>& stars) {
    std::vector<std::int32_t> all;
    for (const decoded_star& star : stars) all.push_back(record_id(star) - zone_7);
    return all;
  }

  // Must stay declared before path, which is built from it.
  testing::temp_dir dir;
  std::filesystem::path path = dir / "z007";
  ucac4_reader reader{ucac4_decoder{2000.0}};
  read_problem problem;
  // Counted while the fixture is built, before a test has the reader open anything, so an equal
  // count later shows that the zone file was closed again.
  std::size_t descriptors = open_descriptors();
};

TEST(Ucac4Catalogue, ZonesInSweepOrder) {
  const catalogue& ucac4 = ucac4_catalogue();
  EXPECT_EQ(ucac4.name, "UCAC4");
  // The list starts at 0 and the zones at 1, so input i is zone i + 1. That is why the fixture's
  // input 6 gives identifiers of zone 7.
  ASSERT_EQ(ucac4.inputs.size(), 900u);
  EXPECT_EQ(ucac4.inputs[0], "z001");
  EXPECT_EQ(ucac4.inputs[98], "z099");
  EXPECT_EQ(ucac4.inputs[99], "z100");
  EXPECT_EQ(ucac4.inputs[899], "z900");
  EXPECT_EQ(ucac4.presence_file, "z001");
  EXPECT_EQ(ucac4.labelled_stars_yield_to, "Tycho-2");
}

TEST(Ucac4DecodeTest, FieldsAreTakenLittleEndianFromTheirOffsets) {
  // The eight values differ in size, sign and bytes, so a shifted offset, two swapped fields or a
  // lost sign breaks at least one comparison.
  zone_record r{-123456789, 987654321, -1234, 4321, -32768, 32767, -5, -100000001};
  const ucac4_fields f = decode_ucac4_fields(testing::encode_zone_record(r).data());
  EXPECT_EQ(f.ra, r.ra);
  EXPECT_EQ(f.spd, r.spd);
  EXPECT_EQ(f.magm, r.magm);
  EXPECT_EQ(f.maga, r.maga);
  EXPECT_EQ(f.pmrac, r.pmrac);
  EXPECT_EQ(f.pmdc, r.pmdc);
  EXPECT_EQ(f.apasm_v, r.apasm_v);
  EXPECT_EQ(f.icf, r.icf);
}

TEST(Ucac4DecodeTest, AtEpoch2000NoMotionIsApplied) {
  ucac4_fields f;
  f.ra = 1234567890;
  f.spd = 200000000;
  // Both motions are at the limits of their type, so a time span other than zero would move the
  // position far enough to break the exact comparisons.
  f.pmrac = 32767;
  f.pmdc = -32768;
  const ucac4_star s = ucac4_decoder(2000.0).decode(f);
  EXPECT_EQ(s.dec, static_cast<double>((200000000 - 0.00025L) * K - H));
  EXPECT_EQ(s.ra, static_cast<double>(1234567890 * K));
}

TEST(Ucac4DecodeTest, AtJ2000TheUnmovedPositionHasTheBitsOfTheFullFormula) {
  // The reader leaves the zero motion terms out at J2000.0; every star must
  // still get the very doubles the whole formula gives, whatever its motion.
  const ucac4_decoder at_j2000(2000.0);
  ASSERT_TRUE(at_j2000.at_j2000());
  // The shortcut is tied to exactly 2000.0. An epoch this close still needs the motion terms.
  EXPECT_FALSE(ucac4_decoder(2000.0000001).at_j2000());
  // The fixed seed gives the same cases in each run, so a failure can be repeated.
  std::mt19937 random(2000);
  std::uniform_int_distribution<std::int32_t> ra(0, 1295999999), spd(0, 648000000);
  std::uniform_int_distribution<int> motion(-32768, 32767);
  std::vector<ucac4_fields> cases;
  // 3 * 5 * 5 = 75 corner cases: both ends of right ascension, the equator and both poles. Near
  // the poles the cosine that the whole formula divides by almost vanishes.
  for (const std::int32_t r : {0, 1, 1295999999})
    for (const std::int32_t p : {0, 1, 324000000, 647999999, 648000000})
      for (const int m : {-32768, -1, 0, 1, 32767}) {
        ucac4_fields f;
        f.ra = r;
        f.spd = p;
        f.pmrac = f.pmdc = static_cast<std::int16_t>(m);
        cases.push_back(f);
      }
  for (int i = 0; i < 200000; ++i) {
    ucac4_fields f;
    f.ra = ra(random);
    f.spd = spd(random);
    f.pmrac = static_cast<std::int16_t>(motion(random));
    f.pmdc = static_cast<std::int16_t>(motion(random));
    cases.push_back(f);
  }
  for (const ucac4_fields& f : cases) {
    const ucac4_position whole = at_j2000.position(f);
    const ucac4_position unmoved = ucac4_decoder::unmoved_position(f);
    // Comparing bits is stricter than ==, which takes 0.0 and -0.0 for equal.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(unmoved.ra), std::bit_cast<std::uint64_t>(whole.ra))
        << f.ra << " " << f.pmrac;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(unmoved.dec), std::bit_cast<std::uint64_t>(whole.dec))
        << f.spd << " " << f.pmdc;
  }
}

TEST(Ucac4DecodeTest, ProperMotionCarriesThePositionToTheEpoch) {
  ucac4_fields f;
  f.ra = 3600000;     // 1 degree
  f.spd = 432000000;  // declination +30 degrees
  f.pmrac = -1000;    // -100 mas/yr times cos(dec)
  f.pmdc = 500;       // +50 mas/yr
  const ucac4_star s = ucac4_decoder(2017.5).decode(f);

  const long double dt = 17.5L;
  // The comparison is exact, so the grouping of the terms matters: an equivalent formula with
  // another order of operations may round differently in the last bit.
  const double dec = static_cast<double>(((432000000 - 0.00025L) + (500 * dt) / 10) * K - H);
  EXPECT_EQ(s.dec, dec);
  // The motion in right ascension is divided by the cosine of the stored double.
  EXPECT_EQ(s.ra, static_cast<double>((dt * (-1000 / cosl(dec)) / 10 + 3600000) * K));
  // 875 mas north; 1750 mas / cos(30 deg) west (to 0.02 mas).
  EXPECT_NEAR(s.dec, (30.0 + 0.875 / 3600) * std::numbers::pi / 180, 1e-10);
  // This check by hand uses the cosine of 30 degrees instead of the moved declination. That
  // changes the result by about 0.005 mas, well inside the tolerance.
  EXPECT_NEAR(s.ra, (1.0 - 1.75 / 3600 / std::cos(std::numbers::pi / 6)) * std::numbers::pi / 180,
              1e-10);
}

TEST(Ucac4DecodeTest, MagnitudeIsTheSmallestOfThreeRoundedToEven) {
  // The columns run magm, apasm_v, maga, which is not the order of the fields in zone_record. The
  // result is in tenths of a magnitude: 32767 / 100 = 327.67 becomes 328.
  struct row {
    const char* name;
    std::int16_t magm, apasm_v, maga;
    std::int32_t mag10;
  } rows[] = {
      {"magm smallest, 123.5 to even", 12350, 13000, 12900, 124},
      {"122.5 to even", 12250, 13000, 12900, 122},
      {"negative tie to even", -1450, 13000, 12900, -14},
      {"APASS V smallest", 9000, 8500, 8800, 85},
      {"maga smallest", 12000, 20000, 11950, 120},
      {"all missing", 20000, 20000, 20000, 200},
      {"largest", 32767, 32767, 32767, 328},
      {"smallest", 0, -32768, 0, -328},
  };
  for (const row& r : rows) {
    ucac4_fields f;
    f.magm = r.magm;
    f.apasm_v = r.apasm_v;
    f.maga = r.maga;
    EXPECT_EQ(ucac4_decoder(2000.0).decode(f).mag10, r.mag10) << r.name;
  }
}

TEST(Ucac4DecodeTest, EveryMagnitudeRoundsAsTheExtendedQuotient) {
  const ucac4_decoder decoder(2000.0);
  ucac4_fields f;
  // The counter is wider than the field on purpose: a 16-bit one could never pass 32767, and the
  // loop would not end.
  for (std::int32_t m = -32768; m <= 32767; ++m) {
    f.magm = f.apasm_v = f.maga = static_cast<std::int16_t>(m);
    // llrint follows the current rounding mode, by default to nearest with ties to even. Ties such
    // as 12350 / 100 = 123.5 are exact in long double, so they stay true ties.
    ASSERT_EQ(decoder.decode(f).mag10, std::llrint(m / 100.0L)) << m;
  }
}

TEST(Ucac4DecodeTest, TychoLabelFromIcf) {
  // The label begins at 100000000 itself. The -1 guards the sign: compared as unsigned it would be
  // above the limit and wrongly labelled.
  for (auto [icf, label] : std::vector<std::pair<std::int32_t, bool>>{
           {100000000, true}, {99999999, false}, {300000000, true}, {-1, false}, {0, false}}) {
    ucac4_fields f;
    f.icf = icf;
    EXPECT_EQ(ucac4_decoder(2000.0).decode(f).tycho2_label, label) << icf;
  }
}

TEST_F(ZoneReaderTest, TrailingBytesAfterTheLastWholeRecordAreIgnored) {
  // The 40 extra bytes are less than one 78-byte record, so they must give neither a fourth star
  // nor an error.
  write_zone_file(path, {record_of_mag10(125), record_of_mag10(125), record_of_mag10(125)}, 40);
  EXPECT_EQ(numbers(decode()), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_FALSE(problem);
  EXPECT_EQ(open_descriptors(), descriptors);
}

TEST_F(ZoneReaderTest, RunningNumbersCountTheRecordsLeftOut) {
  // Only magnitudes from -2.0 to 23.4 can be written.
  write_zone_file(path, {record_of_mag10(-21), record_of_mag10(-20), record_of_mag10(235),
                         record_of_mag10(234), record_of_mag10(125)});
  const std::vector<decoded_star> stars = decode();
  EXPECT_EQ(numbers(stars), (std::vector<std::int32_t>{2, 4, 5}));
  ASSERT_EQ(stars.size(), 3u);
  EXPECT_EQ(stars[0].mag10, -20);
  EXPECT_EQ(stars[1].mag10, 234);
  EXPECT_EQ(stars[2].mag10, 125);
}

TEST_F(ZoneReaderTest, HandsOverTheWantedMagnitudesAlone) {
  write_zone_file(path, {record_of_mag10(130), record_of_mag10(131), record_of_mag10(140),
                         record_of_mag10(125)});
  // The bright end is exclusive and the faint end inclusive: 130 is left out and 140 is kept.
  handed_stars handed(magnitude_window{13.0, 1.0});  // 131 to 140
  EXPECT_FALSE(reader.decode(6, path.string(), record_type::standard_record, handed));
  EXPECT_EQ(numbers(handed.stars), (std::vector<std::int32_t>{2, 3}));
}

TEST_F(ZoneReaderTest, StandardAndShortRecordsOfAStar) {
  write_zone_file(path, {star_in_0404(80), star_in_0404(124)});
  const std::vector<decoded_star> standard = decode();
  ASSERT_EQ(standard.size(), 2u);
  // Zone 7, running number 2: 7 * 1048576 + 2.
  EXPECT_EQ(standard[1].record.size, 11);
  // Four bytes of identifier, three each of right ascension and declination, then the magnitude.
  // The low byte comes first: 0x4AAAAA is about 105/360 of 2^24, and 0xAAAAAB read as a signed
  // number is about -60/90 of 2^23.
  EXPECT_EQ(
      std::vector<std::uint8_t>(standard[1].record.bytes.begin(), standard[1].record.bytes.end()),
      (std::vector<std::uint8_t>{0x02, 0x00, 0x70, 0x00, 0xAA, 0xAA, 0x4A, 0xAB, 0xAA, 0xAA, 124}));
  EXPECT_EQ(standard[1].tag, area_of("0404.290"));
  const std::vector<decoded_star> short_records = decode(record_type::short_record);
  ASSERT_EQ(short_records.size(), 2u);
  // The short record is the standard one without its four identifier bytes. Only the first 7 bytes
  // are compared, since the array has room for 11.
  EXPECT_EQ(short_records[1].record.size, 7);
  EXPECT_EQ(std::vector<std::uint8_t>(short_records[1].record.bytes.begin(),
                                      short_records[1].record.bytes.begin() + 7),
            (std::vector<std::uint8_t>{0xAA, 0xAA, 0x4A, 0xAB, 0xAA, 0xAA, 124}));
}

TEST_F(ZoneReaderTest, AreaComesFromTheRightAscensionBeforeNormalizing) {
  // At right ascension 0 a westward motion gives a slightly negative value:
  // the star is filed in cell 01, its field holds the value just below 2 pi.
  zone_record r = record_of_mag10(125);
  r.spd = 432000000;  // +30 deg
  r.pmrac = -1000;
  write_zone_file(path, {r});
  // Ten years at -100 mas/yr, divided by cos(30 deg), give about -1155 mas. One step of the 24-bit
  // field is about 77 mas, so the field ends up some 15 steps below 2^24.
  ucac4_reader at_2010{ucac4_decoder{2010.0}};
  handed_stars handed;
  at_2010.decode(6, path.string(), record_type::short_record, handed);
  ASSERT_EQ(handed.stars.size(), 1u);
  EXPECT_EQ(handed.stars[0].tag, area_of("1201.290"));
  const auto& b = handed.stars[0].record.bytes;
  EXPECT_GT(b[0] | b[1] << 8 | b[2] << 16, 16777100);
}

TEST_F(ZoneReaderTest, TychoLabelIsMarkedNotApplied) {
  const struct {
    std::int32_t icf;
    bool labelled;
  } rows[] = {{100000000, true}, {99999999, false}, {300000000, true}, {-2000000000, false}};
  for (const auto& row : rows) {
    zone_record r = record_of_mag10(125);
    r.icf = row.icf;
    write_zone_file(path, {r});
    const std::vector<decoded_star> stars = decode();
    ASSERT_EQ(stars.size(), 1u) << row.icf;
    // The tag carries the area index and the label bit together, so each is masked out before it
    // is compared.
    EXPECT_EQ((stars[0].tag & label_bit) != 0, row.labelled) << row.icf;
    EXPECT_EQ(stars[0].tag & ~label_bit, area_of("0901.290")) << row.icf;
  }
}

TEST_F(ZoneReaderTest, MissingZoneFileFailsEveryTime) {
  // The same reader is used throughout: the second round shows that the failure repeats, and the
  // good file afterwards shows that nothing of it sticks and that problem is cleared.
  for (int time = 0; time < 2; ++time) {
    EXPECT_TRUE(decode().empty());
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->code, ENOENT);
    EXPECT_EQ(problem->path, path.string());
    EXPECT_EQ(problem->reason, "The specified file was not found");
  }
  write_zone_file(path, {record_of_mag10(125)});
  EXPECT_EQ(decode().size(), 1u);
  EXPECT_FALSE(problem);
}

TEST_F(ZoneReaderTest, FolderAsZoneFileFailsToOpen) {
  std::filesystem::create_directory(path);
  EXPECT_TRUE(decode().empty());
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->code, testing::folder_as_file_code);
  EXPECT_EQ(open_descriptors(), descriptors);
}

TEST_F(ZoneReaderTest, FileShorterThanOneRecordIsAStreamReadError) {
  // An empty file and one that is a single byte short count as cut records too, unlike extra bytes
  // after a whole record, which are ignored.
  for (std::size_t size : {40u, 0u, 77u}) {
    testing::write_bytes(path, std::vector<std::uint8_t>(size, 0x11));
    try {
      decode();
      ADD_FAILURE() << size << " bytes: no error";
    } catch (const io_error& e) {
      EXPECT_STREQ(e.what(), "Stream read error") << size;
      EXPECT_EQ(e.code(), 0);
      // A cut record of its own kind, never mistaken for another failure.
      EXPECT_EQ(e.kind(), failure_kind::cut_record);
      EXPECT_EQ(e.record_bytes(), 78u);
      EXPECT_EQ(e.path(), path.string());
    }
    // The error leaves the zone file closed: a later run may open it again.
    EXPECT_EQ(open_descriptors(), descriptors) << size;
  }
  write_zone_file(path, {record_of_mag10(125)});
  EXPECT_EQ(decode().size(), 1u);
}

TEST_F(ZoneReaderTest, RecordsStraddlingBufferFillsAreReadWhole) {
  // 400 records span three fills of the 12288-byte buffer; records 158 and 316
  // start in one fill and end in the next.
  std::vector<zone_record> records;
  // Position and magnitude change from record to record, so bytes joined wrongly at a refill
  // cannot pass for a neighbour. Record 158 takes bytes 12246 to 12323, across the boundary at
  // 12288.
  for (std::int32_t i = 0; i < 400; ++i) {
    zone_record r = record_of_mag10(100 + i % 50);
    r.ra = 1000000 * i + 7;
    r.spd = 100000000 + i;
    records.push_back(r);
  }
  write_zone_file(path, records);
  const std::vector<decoded_star> stars = decode();
  ASSERT_EQ(stars.size(), 400u);
  for (std::int32_t n = 0; n < 400; ++n) {
    const auto ra = static_cast<double>((1000000 * n + 7) * K);
    const auto dec = static_cast<double>(((100000000 + n) - 0.00025L) * K - H);
    const decoded_star& star = stars[static_cast<std::size_t>(n)];
    EXPECT_EQ(star.mag10, 100 + n % 50);
    // The record takes the normalized right ascension, while the area below comes from the value
    // before normalizing. Identifiers count from 1, hence n + 1.
    EXPECT_EQ(star.record.bytes, make_record(record_type::standard_record, zone_7 + n + 1,
                                             normalize_angle(ra), dec, 100 + n % 50)
                                     .bytes)
        << n;
    EXPECT_EQ(star.tag, area_index(ra, dec)) << n;
  }
}

TEST_F(ZoneReaderTest, StopsWhenNoMoreStarsAreWanted) {
  // Stops at once wherever the last wanted star lies: early, at the end of a
  // buffer fill, or after it.
  write_zone_file(path, std::vector<zone_record>(400, record_of_mag10(125)));
  // 157 is the last record lying whole in the first buffer fill, 158 the first that needs the
  // second, and 399 stops one record before the end of the file.
  for (const std::size_t wanted : {2u, 8u, 9u, 157u, 158u, 399u}) {
    handed_stars handed;
    handed.wanted = wanted;
    EXPECT_FALSE(reader.decode(6, path.string(), record_type::standard_record, handed));
    ASSERT_EQ(handed.stars.size(), wanted);
    EXPECT_EQ(numbers(handed.stars).back(), static_cast<std::int32_t>(wanted));
    EXPECT_EQ(open_descriptors(), descriptors);
  }
}

TEST_F(ZoneReaderTest, AFailedReadFindsEveryStarBeforeItHandedOver) {
  // The second fill of the buffer fails: the stars of the 157 whole records
  // of the first are all with the sink when the error comes, every fifth
  // record too faint to be written.
  std::vector<zone_record> records;
  for (std::int32_t i = 0; i < 400; ++i) {
    records.push_back(record_of_mag10(i % 5 == 2 ? 240 : 125));
  }
  write_zone_file(path, records);
  handed_stars handed;
  {
    const testing::file_faults faults(
        {{testing::file_call::read, 2, path.string(), testing::fault_effect::fail, EIO}});
    try {
      reader.decode(6, path.string(), record_type::standard_record, handed);
      ADD_FAILURE() << "no error";
    } catch (const io_error& e) {
      EXPECT_EQ(e.code(), EIO);
    }
  }
  // Of the first 157 records, those with i = 2, 7, ..., 152 are too faint, which makes 31 and
  // leaves 126. The last one, i = 156, is bright enough, so the highest number is 157.
  ASSERT_EQ(handed.stars.size(), 126u);
  EXPECT_EQ(numbers(handed.stars).back(), 157);
  EXPECT_EQ(open_descriptors(), descriptors);
}

// The real zone file 1: 206 records around the south pole, 9 with the Tycho-2
// label, all in the polar cap.
TEST(RealZoneTest, EveryStarOnceInFileOrderInThePolarCap) {
  ucac4_reader reader{ucac4_decoder{2000.0}};
  handed_stars handed;
  EXPECT_FALSE(reader.decode(0, (testing::test_data_dir() / "z001").string(),
                             record_type::standard_record, handed));
  ASSERT_EQ(handed.stars.size(), 206u);
  int labelled = 0;
  for (std::int32_t n = 0; n < 206; ++n) {
    const decoded_star& star = handed.stars[static_cast<std::size_t>(n)];
    // Consecutive numbers from 1 show that no record of the file was left out or handed over
    // twice.
    EXPECT_EQ(record_id(star), 1048576 + n + 1);
    EXPECT_EQ(star.tag & ~label_bit, area_of("0101.290")) << n;
    labelled += (star.tag & label_bit) != 0 ? 1 : 0;
  }
  EXPECT_EQ(labelled, 9);
}

}  // namespace
}  // namespace star290
