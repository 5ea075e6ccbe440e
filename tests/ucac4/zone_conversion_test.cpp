/*
 * Checks the conversion of one UCAC4 zone file into records appended to area files, from choosing
 * stars by magnitude to the bytes written. A test usually creates the area files, writes a small
 * zone file from built records, runs convert and reads back what follows each header. The fixture
 * keeps the reader and two star counters across calls, so tests can also check what one run leaves
 * behind for the next.
 */
#include "ucac4/zone_conversion.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <vector>

#include "io/io_error.h"
#include "io/path_text.h"
#include "support/temp_dir.h"
#include "zone_records.h"

namespace star290 {
namespace {

using testing::open_descriptors;
using testing::read_bytes;
using testing::record_of_mag10;
using testing::write_zone_file;
using testing::zone_record;
using bytes = std::vector<std::uint8_t>;

const magnitude_window mag_12{12.0, 1.0};  // holds mag10 121..130
// Read like mag_12, as a start and a width, this reaches from -5.0 to 30.0, so any star left out
// is dropped by the limits of the record and not by the window.
const magnitude_window all_magnitudes{-5.0, 35.0};

// ra 105 deg, dec -60 deg: area 0404.290, fields AA AA 4A and AB AA AA.
zone_record star_in_0404(std::int32_t mag10) {
  // Angles are in mas and spd counts from the south pole: 105 * 3.6e6 = 378000000 and (90 - 60) *
  // 3.6e6 = 108000000. In the record, 105/360 of 2^24 is 0x4AAAAA and -60/90 of 2^23 is -5592405,
  // or 0xAAAAAB, both cut toward zero and stored low byte first.
  zone_record r = record_of_mag10(mag10);
  r.ra = 378000000;
  r.spd = 108000000;
  return r;
}

// ra 10 deg, dec +30 deg: area 1201.290.
zone_record star_in_1201(std::int32_t mag10) {
  zone_record r = record_of_mag10(mag10);
  r.ra = 36000000;
  r.spd = 432000000;
  return r;
}

// count may be at most 4, the width of the result. The range is not checked here, so callers
// assert the size of b first.
std::uint32_t le(const bytes& b, std::size_t at, std::size_t count) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < count; ++i) v |= static_cast<std::uint32_t>(b[at + i]) << (8 * i);
  return v;
}
std::int32_t le32(const bytes& b, std::size_t at) {
  return static_cast<std::int32_t>(le(b, at, 4));
}

class ZoneConversionTest : public ::testing::Test {
 protected:
  // Area files as a run creates them: a header of 110 bytes and no record.
  void create_area_files() {
    for (const std::string& name : area_names)
      testing::write_bytes(files.path_of(name), bytes(header_size, 0x20));
  }

  // The records appended to an area file, after its header.
  bytes records_of(const std::string& area) {
    // The file must already hold a full header; with fewer bytes the start of the range would lie
    // past its end.
    const bytes all = read_bytes(files.path_of(area));
    return {all.begin() + static_cast<std::ptrdiff_t>(header_size), all.end()};
  }

  // The target is new for each call, but it refers to the fixture's stars_done, so the counts of
  // several calls add up.
  read_problem convert(std::int32_t zone, const magnitude_window& window,
                       record_type type = record_type::standard_record) {
    conversion_target target{files, type, stars_done};
    return convert_ucac4_zone(reader, zone_path.string(), zone, window, tycho2_selected, target,
                              uc4_stars);
  }

  // dir is declared first because files and zone_path are initialized from it.
  testing::temp_dir dir;
  area_file_set files{path_text(dir.path()), "tst_"};
  std::filesystem::path zone_path = dir / "z007";
  ucac4_reader reader{ucac4_decoder{2000.0}};
  std::function<bool()> tycho2_selected = [] { return false; };
  // Both counters start above zero to show that a conversion adds to them instead of setting them.
  std::int32_t stars_done = 5;
  std::int32_t uc4_stars = 2;
};

TEST_F(ZoneConversionTest, StandardRecordsGoToTheAreasOfTheirStars) {
  create_area_files();
  // The first star, mag10 80, is outside the window but still uses up running number 1, so the
  // stars written carry 2, 3 and 4.
  write_zone_file(zone_path,
                  {star_in_0404(80), star_in_0404(124), star_in_1201(125), star_in_0404(121)});
  const read_problem problem = convert(7, mag_12);

  EXPECT_FALSE(problem);
  const bytes area_a = records_of("0404.290");
  // A standard record has 11 bytes: four for the number, three each for right ascension and
  // declination, one for mag10. The second record thus starts at 11 and has its magnitude at 21.
  ASSERT_EQ(area_a.size(), 22u);
  // Zone 7, running number 2: 7 * 1048576 + 2.
  EXPECT_EQ(bytes(area_a.begin(), area_a.begin() + 11),
            (bytes{0x02, 0x00, 0x70, 0x00, 0xAA, 0xAA, 0x4A, 0xAB, 0xAA, 0xAA, 124}));
  EXPECT_EQ(le32(area_a, 11), 7 * 1048576 + 4);
  EXPECT_EQ(area_a[21], 121);
  const bytes area_b = records_of("1201.290");
  ASSERT_EQ(area_b.size(), 11u);
  EXPECT_EQ(le32(area_b, 0), 7 * 1048576 + 3);
  EXPECT_EQ(stars_done, 8);
  EXPECT_EQ(uc4_stars, 5);
  EXPECT_EQ(reader.ucac4_state, 0);
  EXPECT_FALSE(reader.stream.is_open());
}

TEST_F(ZoneConversionTest, ShortRecordsHoldPositionAndMagnitudeAlone) {
  create_area_files();
  write_zone_file(zone_path, {star_in_0404(124), star_in_1201(125)});
  convert(7, mag_12, record_type::short_record);
  // These are the bytes of a standard record from offset 4 on, without the number.
  EXPECT_EQ(records_of("0404.290"), (bytes{0xAA, 0xAA, 0x4A, 0xAB, 0xAA, 0xAA, 124}));
  EXPECT_EQ(records_of("1201.290").size(), 7u);
  EXPECT_EQ(stars_done, 7);
  EXPECT_EQ(uc4_stars, 4);
}

TEST_F(ZoneConversionTest, OnlyMagnitudesFromMinus2To23Point4AreWritten) {
  create_area_files();
  write_zone_file(zone_path,
                  {star_in_0404(-21), star_in_0404(-20), star_in_0404(234), star_in_0404(235)});
  convert(1, all_magnitudes);
  const bytes area = records_of("0404.290");
  ASSERT_EQ(area.size(), 22u);
  EXPECT_EQ(le32(area, 0), 1048576 + 2);
  // Negative magnitudes are stored as two's complement, so -20 is 0xEC, or 236. The largest value,
  // 234, is 0xEA and stays just below that, so the two ranges do not overlap in one byte.
  EXPECT_EQ(area[10], 0xEC);
  EXPECT_EQ(le32(area, 11), 1048576 + 3);
  EXPECT_EQ(area[21], 0xEA);
  EXPECT_EQ(stars_done, 7);
  EXPECT_EQ(uc4_stars, 4);
}

TEST_F(ZoneConversionTest, AreaComesFromTheRightAscensionBeforeNormalizing) {
  create_area_files();
  // At right ascension 0 a westward motion gives a slightly negative value:
  // the star is filed in cell 01, its field holds the value just below 2 pi.
  zone_record r = star_in_1201(125);
  // The motion needs time to act, so this test uses a reader for 2010 instead of the fixture's,
  // which is set to 2000.0.
  r.ra = 0;
  r.pmrac = -1000;
  write_zone_file(zone_path, {r});
  conversion_target target{files, record_type::short_record, stars_done};
  ucac4_reader at_2010{ucac4_decoder{2010.0}};
  convert_ucac4_zone(at_2010, zone_path.string(), 7, mag_12, tycho2_selected, target, uc4_stars);
  const bytes area = records_of("1201.290");
  ASSERT_EQ(area.size(), 7u);
  // In units of 0.1 mas per year, -1000 over ten years is -1 arcsecond, or about -1.15 after
  // dividing by cos 30 degrees. That is some 15 of the 2^24 steps of the circle, so the field is
  // near 16777201.
  EXPECT_GT(le(area, 0, 3), 16777100u);
  EXPECT_EQ(records_of("1224.290").size(), 0u);
}

TEST_F(ZoneConversionTest, ZoneWithoutStarsInTheWindowOpensNoAreaFile) {
  // No area file exists: opening any of them would fail.
  write_zone_file(zone_path, {star_in_0404(80), star_in_1201(140)});
  const read_problem problem = convert(7, mag_12);
  EXPECT_FALSE(problem);
  EXPECT_EQ(stars_done, 5);
  EXPECT_EQ(uc4_stars, 2);
  // The single entry is the zone file itself.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(ZoneConversionTest, MissingZoneFileWritesNothing) {
  const read_problem problem = convert(7, all_magnitudes);
  // A missing file comes back as a problem, while a file too short for one record makes convert
  // throw io_error.
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->code, ENOENT);
  EXPECT_EQ(problem->reason, "The specified file was not found");
  EXPECT_EQ(stars_done, 5);
  EXPECT_EQ(uc4_stars, 2);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(ZoneConversionTest, EveryZoneStartsFromItsFirstRecord) {
  create_area_files();
  write_zone_file(zone_path, {star_in_0404(124), star_in_0404(125)});
  double ra, dec;
  std::int32_t mag10, number;
  // Leaves the reader part way through the file, after its first star. If convert carried on from
  // there, only star 2 would be written.
  read_ucac4_star(reader, zone_path.string(), ra, dec, mag10, number, mag_12, tycho2_selected);
  ASSERT_EQ(reader.ucac4_index, 1);

  convert(7, mag_12);
  const bytes area = records_of("0404.290");
  ASSERT_EQ(area.size(), 22u);
  EXPECT_EQ(le32(area, 0), 7 * 1048576 + 1);
}

TEST_F(ZoneConversionTest, ReadErrorThatEndedARunLeavesNoFileOpen) {
  create_area_files();
  const std::size_t before = open_descriptors();
  // 40 bytes are less than one zone record, so the very first read fails.
  testing::write_bytes(zone_path, bytes(40, 0));
  EXPECT_THROW(convert(7, all_magnitudes), io_error);
  // The stream stays open after the exception; the next conversion has to release it. The count
  // taken before the failed run shows that it does.
  EXPECT_TRUE(reader.stream.is_open());

  write_zone_file(zone_path, {star_in_0404(124)});
  convert(7, all_magnitudes);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(records_of("0404.290").size(), 11u);
}

TEST_F(ZoneConversionTest, RealZoneOneFillsThePolarCap) {
  create_area_files();
  zone_path = testing::test_data_dir() / "z001";
  convert(1, all_magnitudes);
  const bytes area = records_of("0101.290");
  ASSERT_EQ(area.size(), 206u * 11);
  // The records follow the order of the file with no number skipped, since none of the 206 stars
  // is left out.
  for (std::int32_t n = 0; n < 206; ++n) EXPECT_EQ(le32(area, 11u * n), 1048576 + n + 1);
  EXPECT_EQ(uc4_stars, 2 + 206);

  tycho2_selected = [] { return true; };
  convert(1, all_magnitudes);
  // With tycho2_selected true, nine of the 206 stars are left out. The remaining 197 are appended
  // behind the records of the first run.
  EXPECT_EQ(records_of("0101.290").size(), (206u + 197u) * 11);
  EXPECT_EQ(stars_done, 5 + 206 + 197);
}

}  // namespace
}  // namespace star290
