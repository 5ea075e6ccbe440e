// The reference strategy's conversion of one input in one pass: the stars of
// the pass's window, as the catalogue's decoder hands them over, appended to
// their area files and counted.
#include "run/reread.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "io/io_error.h"
#include "io/path_text.h"
#include "support/temp_dir.h"
#include "tycho2/tycho_reader.h"
#include "ucac4/zone_reader.h"
#include "ucac4/zone_records.h"

namespace star290 {
namespace {

namespace fs = std::filesystem;
using testing::open_descriptors;
using testing::read_bytes;
using testing::record_of_mag10;
using testing::write_zone_file;
using testing::zone_record;
using bytes = std::vector<std::uint8_t>;

// The window leaves out its lower bound and takes its upper, so 12.0 with width 1.0 starts at
// mag10 121, not 120.
const magnitude_window mag_12{12.0, 1.0};  // holds mag10 121..130
// By the same rule this holds mag10 -49 to 300, wide enough for every star the tests make.
const magnitude_window all_magnitudes{-5.0, 35.0};

// ra 105 deg, dec -60 deg: area 0404.290.
zone_record star_in_0404(std::int32_t mag10) {
  zone_record r = record_of_mag10(mag10);
  // Positions are in milliarcseconds, 3,600,000 to the degree: 105 * 3,600,000 = 378,000,000. The
  // distance runs from the south pole, so declination -60 is 30 degrees, 108,000,000.
  r.ra = 378000000;
  r.spd = 108000000;
  return r;
}

// ra 10 deg, dec +30 deg: area 1201.290.
zone_record star_in_1201(std::int32_t mag10) {
  zone_record r = record_of_mag10(mag10);
  r.ra = 36000000;
  // 120 degrees from the south pole, which is declination +30.
  r.spd = 432000000;
  return r;
}

// Reads four bytes, lowest first. The top byte is widened to unsigned before its shift, as a value
// of 128 or more would otherwise reach the sign bit of an int. Nothing checks the bounds, so tests
// assert the size of the records first.
std::int32_t le32(const bytes& b, std::size_t at) {
  return static_cast<std::int32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 |
                                   static_cast<std::uint32_t>(b[at + 3]) << 24);
}

class RereadTest : public ::testing::Test {
 protected:
  // Area files as a run creates them: a header of 110 bytes and no record.
  void create_area_files() {
    // Calling this again in a test puts every area file back to a bare header, which drops the
    // records of an earlier conversion.
    for (const std::string& name : area_names)
      testing::write_bytes(files.path_of(name), bytes(header_size, 0x20));
  }

  // The records appended to an area file, after its header.
  bytes records_of(const std::string& area) {
    // The file must hold at least the header, or the range built below would start past its end.
    const bytes all = read_bytes(files.path_of(area));
    return {all.begin() + static_cast<std::ptrdiff_t>(header_size), all.end()};
  }

  // Zone 7 in a pass of `window`, with UCAC4's counters and merge rule.
  read_problem convert_zone(const magnitude_window& window,
                            record_type type = record_type::standard_record) {
    // The delivery gets pointers to the fixture's members, so a test can replace the merge rule or
    // read the counters without building its own delivery.
    star_delivery to{stars_done, &uc4_stars, &tycho2_selected};
    // Inputs are counted from 0: index 6 is zone 7, and the identifiers checked below start at 7 *
    // 1048576.
    return reread_input(zones, 6, zone_path.string(), window, files, type, to);
  }

  // Declared first because the area files and the zone path are built from it, and members are
  // initialised in order of declaration.
  testing::temp_dir dir;
  area_file_set files{path_text(dir.path()), "tst_"};
  fs::path zone_path = dir / "z007";
  ucac4_reader zones{ucac4_decoder{2000.0}};
  std::function<bool()> tycho2_selected = [] { return false; };
  // The counters start at different values other than zero, so a conversion that set them instead
  // of adding to them, or mixed them up, would show.
  std::int32_t stars_done = 5;
  std::int32_t uc4_stars = 2;
};

TEST_F(RereadTest, StarsOfTheWindowGoToTheAreasOfTheirStars) {
  create_area_files();
  // Star 1, at mag10 80, lies outside the window but still takes its number, so the stars written
  // are 2, 3 and 4.
  write_zone_file(zone_path,
                  {star_in_0404(80), star_in_0404(124), star_in_1201(125), star_in_0404(121)});
  const read_problem problem = convert_zone(mag_12);

  EXPECT_FALSE(problem);
  const bytes area_a = records_of("0404.290");
  // Two standard records of 11 bytes, in the order of the zone file and not of brightness.
  ASSERT_EQ(area_a.size(), 22u);
  EXPECT_EQ(le32(area_a, 0), 7 * 1048576 + 2);
  EXPECT_EQ(le32(area_a, 11), 7 * 1048576 + 4);
  // The last byte of a standard record is its magnitude in tenths.
  EXPECT_EQ(area_a[21], 121);
  const bytes area_b = records_of("1201.290");
  ASSERT_EQ(area_b.size(), 11u);
  EXPECT_EQ(le32(area_b, 0), 7 * 1048576 + 3);
  // Three stars were written: 5 + 3 here and 2 + 3 for the UCAC4 counter.
  EXPECT_EQ(stars_done, 8);
  EXPECT_EQ(uc4_stars, 5);

  // Short records, and a delivery that counts in stars_done alone.
  create_area_files();
  star_delivery to{stars_done};
  reread_input(zones, 6, zone_path.string(), mag_12, files, record_type::short_record, to);
  // A short record has 7 bytes and no identifier. Both stars share one position, so only the
  // closing magnitude byte differs.
  EXPECT_EQ(records_of("0404.290"), (bytes{0xAA, 0xAA, 0x4A, 0xAB, 0xAA, 0xAA, 124, 0xAA, 0xAA,
                                           0x4A, 0xAB, 0xAA, 0xAA, 121}));
  EXPECT_EQ(records_of("1201.290").size(), 7u);
  EXPECT_EQ(stars_done, 11);
  EXPECT_EQ(uc4_stars, 5);
}

TEST_F(RereadTest, WindowExcludesItsLowerBoundAndIncludesItsUpper) {
  // Each window is tried at its edges: -2.0 with width 3.0 leaves out -20 and takes -19 to 10. The
  // width 0.1 has no exact binary form, yet must admit 131 alone.
  struct row {
    double low, width;
    std::int32_t mag10;
    bool written;
  } rows[] = {
      {13.0, 0.1, 130, false}, {13.0, 0.1, 131, true}, {13.0, 0.1, 132, false},
      {-2.0, 3.0, -20, false}, {-2.0, 3.0, -19, true}, {-2.0, 3.0, 10, true},
      {-2.0, 3.0, 11, false},
  };
  create_area_files();
  for (const row& r : rows) {
    write_zone_file(zone_path, {star_in_0404(r.mag10)});
    // The counter runs on through the rows, so each row is judged by its own increase.
    const std::int32_t before = stars_done;
    convert_zone({r.low, r.width});
    EXPECT_EQ(stars_done - before, r.written ? 1 : 0)
        << r.low << " + " << r.width << ": " << r.mag10;
  }
}

TEST_F(RereadTest, ZoneWithoutStarsInTheWindowOpensNoAreaFile) {
  // No area file exists: opening any of them would fail.
  write_zone_file(zone_path, {star_in_0404(80), star_in_1201(140)});
  const read_problem problem = convert_zone(mag_12);
  EXPECT_FALSE(problem);
  EXPECT_EQ(stars_done, 5);
  EXPECT_EQ(uc4_stars, 2);
  // The one entry is the zone file itself, so no area file was created either.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), 1);
}

TEST_F(RereadTest, MissingZoneFileWritesNothing) {
  const read_problem problem = convert_zone(all_magnitudes);
  // Fatal on failure, because the lines below dereference the problem. A missing input comes back
  // as a value; the broken zone file in the next test throws instead.
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->code, ENOENT);
  EXPECT_EQ(problem->path, zone_path.string());
  EXPECT_EQ(stars_done, 5);
  EXPECT_EQ(uc4_stars, 2);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(RereadTest, ReadErrorThatEndedARunLeavesNoFileOpen) {
  create_area_files();
  const std::size_t before = open_descriptors();
  // Forty bytes are less than one UCAC4 record of 78 bytes, so the file opens but its first record
  // cannot be read whole.
  testing::write_bytes(zone_path, bytes(40, 0));
  EXPECT_THROW(convert_zone(all_magnitudes), io_error);
  EXPECT_EQ(open_descriptors(), before);

  // The same reader converts a good file after the failure. The single record at the end also
  // proves that the failed run had appended nothing.
  write_zone_file(zone_path, {star_in_0404(124)});
  convert_zone(all_magnitudes);
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(records_of("0404.290").size(), 11u);
}

TEST_F(RereadTest, MergeRuleIsAskedAnewForEveryLabelledStarWritten) {
  create_area_files();
  zone_record labelled = star_in_0404(125);
  labelled.icf = 100000000;
  zone_record faint_labelled = star_in_0404(140);  // outside the window: never asked about
  faint_labelled.icf = 100000000;
  write_zone_file(zone_path,
                  {labelled, labelled, faint_labelled, star_in_0404(125), labelled, labelled});
  bool selected = false;
  int asked = 0;
  // Flips its answer at each call, so an answer kept from an earlier star would change which stars
  // are written.
  tycho2_selected = [&] {
    ++asked;
    return selected = !selected;  // true, false, true, false
  };
  convert_zone(mag_12);
  const bytes area = records_of("0404.290");
  // Stars 1 and 5 meet true and are dropped, 2 and 6 meet false and are kept. Star 4 has no label
  // and is written without a question, which leaves 2, 4 and 6 after four questions.
  ASSERT_EQ(area.size(), 33u);
  EXPECT_EQ(le32(area, 0), 7 * 1048576 + 2);
  EXPECT_EQ(le32(area, 11), 7 * 1048576 + 4);
  EXPECT_EQ(le32(area, 22), 7 * 1048576 + 6);
  EXPECT_EQ(asked, 4);
}

TEST_F(RereadTest, RealZoneOneFillsThePolarCap) {
  create_area_files();
  zone_path = testing::test_data_dir() / "z001";
  star_delivery to{stars_done, &uc4_stars, &tycho2_selected};
  reread_input(zones, 0, zone_path.string(), all_magnitudes, files, record_type::standard_record,
               to);
  const bytes area = records_of("0101.290");
  ASSERT_EQ(area.size(), 206u * 11);
  // With the rule answering false nothing is dropped, so the identifiers run without a gap from
  // 1048576 + 1.
  for (std::int32_t n = 0; n < 206; ++n) EXPECT_EQ(le32(area, 11u * n), 1048576 + n + 1);
  EXPECT_EQ(uc4_stars, 2 + 206);

  // The delivery points at this function object, so the new rule holds for the next pass without
  // rebuilding it.
  tycho2_selected = [] { return true; };
  reread_input(zones, 0, zone_path.string(), all_magnitudes, files, record_type::standard_record,
               to);
  // The second pass appends after the first: 9 of the 206 stars are labelled and now dropped,
  // which adds 197 records.
  EXPECT_EQ(records_of("0101.290").size(), (206u + 197u) * 11);
  EXPECT_EQ(stars_done, 5 + 206 + 197);
}

TEST_F(RereadTest, TychoFileWithoutStarsInTheWindowOpensNoAreaFile) {
  // The first line of the real head has magnitude 12.1; no area file exists.
  tycho_reader tycho{tycho_decoder{2000.0}};
  star_delivery to{stars_done};
  const std::string path = (testing::test_data_dir() / "tyc2.dat.00.head").string();
  EXPECT_FALSE(reread_input(tycho, 2, path, {-2.0, 3.0}, files, record_type::short_record, to));
  EXPECT_EQ(stars_done, 5);
  EXPECT_TRUE(fs::is_empty(dir.path()));

  create_area_files();
  // The same file with a wide window does deliver stars, so the zero count above came from the
  // window and not from an unread file.
  EXPECT_FALSE(reread_input(tycho, 2, path, all_magnitudes, files, record_type::short_record, to));
  EXPECT_GT(stars_done, 5);
}

}  // namespace
}  // namespace star290
