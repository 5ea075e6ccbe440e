/*
 * Checks how lists of Tycho-2 lines become records in the area files of a database folder. The
 * fixture makes the area files empty, and convert() puts the lines straight into a reader's list,
 * so no catalogue file is read. The tests then compare the running star count and the bytes found
 * in the area files. The file index tells supplement lines from main ones, and the window must be
 * set before convert() is called.
 */
#include "tycho2/tycho_conversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "io/path_text.h"
#include "stardb/partition.h"
#include "support/temp_dir.h"
#include "tycho2/tycho_test_lines.h"

namespace star290 {
namespace {

using bytes_t = std::vector<std::uint8_t>;
using testing::line_of;
using testing::main_head_line;
using testing::place;
using testing::supplement_line;

// The indexes are those where the name changes form: supplements up to 1, then the index less 2,
// padded to two digits, as in 09 for 11.
TEST(TychoFileName, SweepOrder) {
  EXPECT_EQ(tycho_file_name(0), "suppl_1.dat");
  EXPECT_EQ(tycho_file_name(1), "suppl_2.dat");
  EXPECT_EQ(tycho_file_name(2), "tyc2.dat.00");
  EXPECT_EQ(tycho_file_name(11), "tyc2.dat.09");
  EXPECT_EQ(tycho_file_name(12), "tyc2.dat.10");
  EXPECT_EQ(tycho_file_name(21), "tyc2.dat.19");
}

// A database folder whose 290 area files exist and are empty.
class ConvertTychoFile : public ::testing::Test {
 protected:
  // bytes_written() asks for the size of each area file, and file_size throws where there is none.
  void SetUp() override {
    for (const std::string& name : area_names) testing::write_bytes(files.path_of(name), {});
  }

  void convert(std::vector<std::string> lines, int file_index, record_type type,
               double epoch = 2000.0) {
    tycho_reader reader{tycho_decoder{epoch}};
    reader.list = {std::move(lines), 0, {}};
    conversion_target target{files, type, stars_done};
    convert_tycho_file(reader, file_index, window, target);
    // The index must reach the end of the list even when lines are unusable or outside the window.
    EXPECT_EQ(reader.list.tycho_line_index,
              static_cast<std::int32_t>(reader.list.tycho_lines.size()));
  }

  bytes_t area_bytes(double ra, double dec) const {
    return testing::read_bytes(files.path_of(area_file_name(ra, dec)));
  }

  // Total bytes written to all area files.
  std::uintmax_t bytes_written() const {
    std::uintmax_t total = 0;
    for (const std::string& name : area_names)
      total += std::filesystem::file_size(files.path_of(name));
    return total;
  }

  testing::temp_dir dir;
  // Takes its folder from dir, which therefore has to be declared first.
  area_file_set files{path_text(dir.path()), "tyc_"};
  magnitude_window window{-3.0, 27.0};
  // Starts above 0 to show that a conversion adds to the count and does not set it: five stars
  // give 105.
  std::int32_t stars_done = 100;
};

double radians(double degrees) {
  return static_cast<double>(degrees * 0.0174532925199432957692369076848861L);
}

// The pole star at 2000.0 (or at 1991.25 in a supplement), and its record fields.
const double pole_ra = radians(37.954560666666666);
const double pole_dec = radians(89.26410897222222);
const bytes_t pole_position = {0x6b, 0xfd, 0x1a, 0x11, 0xf4, 0x7e};

std::string pole_line(std::string_view tyc3) {
  return line_of(206, {{1, "4628 00237 "}, {12, tyc3}});
}

TEST_F(ConvertTychoFile, StandardRecordsCarryTheIdentifier) {
  const std::string star_1_8_1 = main_head_line(1);  // V 12.146, near ra 2.3, dec 2.2
  convert({pole_line("1"), star_1_8_1, place(star_1_8_1, 1, "    "), pole_line("2"),
           place(place(star_1_8_1, 111, "23.500"), 124, "23.500"), pole_line("3"), pole_line("4")},
          2, record_type::standard_record);

  // The unusable line and the star of magnitude 23.5 are not written.
  EXPECT_EQ(stars_done, 105);
  // A standard record has 11 bytes: 4 of identifier, 6 of position and 1 of magnitude in tenths.
  EXPECT_EQ(bytes_written(), 5u * 11u);

  const bytes_t pole = area_bytes(pole_ra, pole_dec);
  // The four pole lines share one area file, in the order of the list; the ordinary star goes to
  // another.
  ASSERT_EQ(pole.size(), 4u * 11u);
  bytes_t first(pole.begin(), pole.begin() + 11);
  bytes_t expected = {0x13, 0xff, 0xeb, 0xed};  // -303300845
  expected.insert(expected.end(), pole_position.begin(), pole_position.end());
  expected.push_back(20);
  EXPECT_EQ(first, expected);
  // Record 1 starts at byte 11. The top byte is made unsigned before its shift, as a value such as
  // 0xed moved up 24 bits does not fit an int.
  const auto id_at = [&](std::size_t record) {
    return static_cast<std::int32_t>(pole[record * 11] | pole[record * 11 + 1] << 8 |
                                     pole[record * 11 + 2] << 16 |
                                     static_cast<std::uint32_t>(pole[record * 11 + 3]) << 24);
  };
  EXPECT_EQ(id_at(1), -1377042669);  // TYC3 2
  EXPECT_EQ(id_at(2), -303333613);   // TYC3 3
  EXPECT_EQ(id_at(3), -303300845);   // TYC3 4 counts as 1

  const bytes_t other = area_bytes(radians(2.31750494), radians(2.23184345));
  ASSERT_EQ(other.size(), 11u);
  // These bytes, lowest first, are -65544, from TYC1 1 and TYC2 8: 1 * 65536 + 8.
  EXPECT_EQ(bytes_t(other.begin(), other.begin() + 4), (bytes_t{0xf8, 0xff, 0xfe, 0xff}));
  EXPECT_EQ(other[10], 121);
}

TEST_F(ConvertTychoFile, ShortRecordsFromASupplement) {
  // Supplement lines are read with their own columns; the pole's values are
  // not fixed there.
  convert({supplement_line("4628 00237 1", "37.95456067", "89.26410897", "", "", "2.0", "2.0"),
           supplement_line("0001 00013 1", "1.12551889", "2.26739556", "", "", "", "9.5")},
          1, record_type::short_record, 1991.25);
  EXPECT_EQ(stars_done, 102);
  // Without the identifier a record has 7 bytes, so the two stars make 14.
  EXPECT_EQ(bytes_written(), 2u * 7u);
  bytes_t expected = pole_position;
  expected.push_back(20);
  EXPECT_EQ(area_bytes(pole_ra, pole_dec), expected);
}

TEST_F(ConvertTychoFile, NothingToWrite) {
  // Leaves out the stars of magnitude about 12, so the second call has lines to go through but
  // none to write.
  window = {1.0, 1.0};
  convert({}, 2, record_type::standard_record);
  convert({main_head_line(1), main_head_line(2)}, 5, record_type::standard_record);
  EXPECT_EQ(stars_done, 100);
  EXPECT_EQ(bytes_written(), 0u);
}

TEST_F(ConvertTychoFile, EmptyListOpensNoFile) {
  // With no folder there, an area file could not be opened, so the empty list has to be done with
  // before that.
  files.dir = path_text(dir.path() / "no such folder");
  convert({}, 0, record_type::short_record);
  EXPECT_EQ(stars_done, 100);
}

}  // namespace
}  // namespace star290
