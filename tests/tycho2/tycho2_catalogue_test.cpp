// The Tycho-2 catalogue's description, and whole files decoded by its reader.
#include "tycho2/tycho2_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "stardb/partition.h"
#include "support/handed_stars.h"
#include "support/temp_dir.h"
#include "tycho2/tycho_test_lines.h"

namespace star290 {
namespace {

using bytes_t = std::vector<std::uint8_t>;
using testing::handed_stars;
using testing::line_of;
using testing::main_head_line;
using testing::place;
using testing::record_id;
using testing::supplement_line;

// Inputs 0 and 1 are the supplements, and from 2 on the file number is the input less 2, in two
// digits. The rows take the edges: 2 gives 00, 11 gives 09, 12 gives 10 and 21 gives 19.
TEST(Tycho2Catalogue, FilesInSweepOrder) {
  const catalogue& tycho2 = tycho2_catalogue();
  EXPECT_EQ(tycho2.name, "Tycho-2");
  // Stops the test on a wrong size, as the rows below index up to 21.
  ASSERT_EQ(tycho2.inputs.size(), 22u);
  const struct {
    std::size_t input;
    const char* name;
    tycho_file_kind kind;
  } rows[] = {
      {0, "suppl_1.dat", tycho_file_kind::supplement},
      {1, "suppl_2.dat", tycho_file_kind::supplement},
      {2, "tyc2.dat.00", tycho_file_kind::main},
      {11, "tyc2.dat.09", tycho_file_kind::main},
      {12, "tyc2.dat.10", tycho_file_kind::main},
      {21, "tyc2.dat.19", tycho_file_kind::main},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(tycho2.inputs[row.input], row.name);
    EXPECT_EQ(tycho2_input_kind(row.input), row.kind) << row.name;
  }
  EXPECT_EQ(tycho2.presence_file, "tyc2.dat.00");
  EXPECT_TRUE(tycho2.labelled_stars_yield_to.empty());
}

double radians(double degrees) {
  return static_cast<double>(degrees * 0.0174532925199432957692369076848861L);
}

// The pole star at 2000.0 (or at 1991.25 in a supplement), and its record fields.
const double pole_ra = radians(37.954560666666666);
const double pole_dec = radians(89.26410897222222);
// The six bytes are the same in both record types: they follow the four identifier bytes in a
// standard record and come first in a short one.
const bytes_t pole_position = {0x6b, 0xfd, 0x1a, 0x11, 0xf4, 0x7e};

// The first piece is 11 characters long from column 1, so TYC3 follows it at column 12. No
// position or magnitude is set, so those expected of the pole star have to come from the decoder.
std::string pole_line(std::string_view tyc3) {
  return line_of(206, {{1, "4628 00237 "}, {12, tyc3}});
}

bytes_t record_bytes(const decoded_star& star) {
  return {star.record.bytes.begin(), star.record.bytes.begin() + star.record.size};
}

// Decodes a file of these lines as the input at `input` of the sweep order.
class TychoReaderTest : public ::testing::Test {
 protected:
  // Each call writes the file anew and uses a fresh reader, so the shortfall is that of these
  // lines alone. The problem and the shortfall are left in members for the test to check after the
  // stars.
  std::vector<decoded_star> decode(const std::vector<std::string>& lines, std::size_t input,
                                   record_type type, double epoch = 2000.0) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    testing::write_text(path, text);
    tycho_reader reader{tycho_decoder{epoch}};
    handed_stars handed;
    problem = reader.decode(input, path.string(), type, handed);
    shortfall = reader.shortfall();
    return handed.stars;
  }

  // Declared before path, whose initializer uses it.
  testing::temp_dir dir;
  std::filesystem::path path = dir / "tyc2.dat";
  read_problem problem;
  read_shortfall shortfall;
};

TEST_F(TychoReaderTest, StandardRecordsCarryTheIdentifier) {
  const std::string star_1_8_1 = main_head_line(1);  // V 12.146, near ra 2.3, dec 2.2
  const std::vector<decoded_star> stars = decode(
      {pole_line("1"), star_1_8_1, place(star_1_8_1, 1, "    "), pole_line("2"),
       place(place(star_1_8_1, 111, "23.500"), 124, "23.500"), pole_line("3"), pole_line("4")},
      2, record_type::standard_record);

  // The unusable line and the star of magnitude 23.5 are left out.
  EXPECT_FALSE(problem);
  ASSERT_EQ(stars.size(), 5u);
  // Lowest byte first. The identifier is the negative of TYC1 * 65536 + TYC2: 4628 * 65536 + 237 =
  // 303300845.
  bytes_t expected = {0x13, 0xff, 0xeb, 0xed};  // -303300845
  expected.insert(expected.end(), pole_position.begin(), pole_position.end());
  expected.push_back(20);
  EXPECT_EQ(record_bytes(stars[0]), expected);
  EXPECT_EQ(stars[0].mag10, 20);
  EXPECT_EQ(stars[0].tag, area_index(pole_ra, pole_dec));
  // TYC3 2 adds 1073741824 (bit 30) before the sign is turned, and TYC3 3 adds 32768 (bit 15):
  // 303300845 + 32768 = 303333613.
  EXPECT_EQ(record_id(stars[2]), -1377042669);  // TYC3 2
  EXPECT_EQ(record_id(stars[3]), -303333613);   // TYC3 3
  EXPECT_EQ(record_id(stars[4]), -303300845);   // TYC3 4 counts as 1

  // TYC1 1 and TYC2 8 give 1 * 65536 + 8 = 65544, with nothing added for TYC3 1.
  EXPECT_EQ(record_id(stars[1]), -65544);
  EXPECT_EQ(stars[1].record.bytes[10], 121);
  EXPECT_EQ(stars[1].tag, area_index(radians(2.31750494), radians(2.23184345)));
}

TEST_F(TychoReaderTest, ShortRecordsFromASupplement) {
  // Supplement lines are read with their own columns; the pole's values are
  // not fixed there.
  for (const std::size_t input : {0u, 1u}) {
    const std::vector<decoded_star> stars =
        decode({supplement_line("4628 00237 1", "37.95456067", "89.26410897", "", "", "2.0", "2.0"),
                supplement_line("0001 00013 1", "1.12551889", "2.26739556", "", "", "", "9.5")},
               input, record_type::short_record, 1991.25);
    // The second star has one magnitude column filled, and that is enough for it to be kept, with
    // 9.5 as 95 tenths.
    ASSERT_EQ(stars.size(), 2u);
    bytes_t expected = pole_position;
    expected.push_back(20);
    EXPECT_EQ(record_bytes(stars[0]), expected);
    EXPECT_EQ(stars[1].mag10, 95);
  }
}

TEST_F(TychoReaderTest, LinesWithoutAStarGiveNone) {
  EXPECT_TRUE(decode({}, 2, record_type::standard_record).empty());
  EXPECT_FALSE(problem);
  EXPECT_EQ(shortfall.unusable_lines, 0);
  // An unusable line (no TYC1), and one without a magnitude, which is usable:
  // only the first is counted, by its line number.
  const std::string line = main_head_line(1);
  EXPECT_EQ(decode({line, place(place(line, 111, "      "), 124, "      "), place(line, 1, "    "),
                    place(line, 1, "    ")},
                   2, record_type::standard_record)
                .size(),
            1u);
  EXPECT_FALSE(problem);
  EXPECT_EQ(shortfall.unusable_lines, 2);
  EXPECT_EQ(shortfall.first_unusable_line, 3);
}

TEST_F(TychoReaderTest, HandsOverTheWantedMagnitudesAlone) {
  // The pole star's fixed magnitude 2.0 in one of two windows.
  testing::write_text(path, pole_line("1") + "\r\n" + main_head_line(1) + "\r\n");
  tycho_reader reader{tycho_decoder{2000.0}};
  // The window belongs to the sink, so one reader can decode the same file twice with different
  // results. Its second number is not the faint limit itself: {1.0, 1.0} takes 2.0, and {12.0,
  // 1.0} takes 12.1.
  handed_stars bright(magnitude_window{1.0, 1.0});
  EXPECT_FALSE(reader.decode(2, path.string(), record_type::short_record, bright));
  ASSERT_EQ(bright.stars.size(), 1u);
  EXPECT_EQ(bright.stars[0].mag10, 20);
  handed_stars faint(magnitude_window{12.0, 1.0});
  EXPECT_FALSE(reader.decode(2, path.string(), record_type::short_record, faint));
  ASSERT_EQ(faint.stars.size(), 1u);
  EXPECT_EQ(faint.stars[0].mag10, 121);
}

TEST_F(TychoReaderTest, FileThatCannotBeLoadedGivesItsProblem) {
  tycho_reader reader{tycho_decoder{2000.0}};
  handed_stars handed;
  const read_problem missing =
      reader.decode(2, (dir / "missing").string(), record_type::short_record, handed);
  // An assertion that ends the test, since the lines below look into the problem.
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->code, ENOENT);
  EXPECT_EQ(missing->path, (dir / "missing").string());
  EXPECT_TRUE(handed.stars.empty());
}

TEST_F(TychoReaderTest, StopsWhenNoMoreStarsAreWanted) {
  tycho_reader reader{tycho_decoder{2000.0}};
  handed_stars handed;
  // take() keeps a star before it answers: after the first, 1 < 2 asks for more, and after the
  // second, 2 < 2 is false. The decoder must then stop without reporting a problem. The test needs
  // a data file with more than two stars to show anything.
  handed.wanted = 2;
  EXPECT_FALSE(reader.decode(2, (testing::test_data_dir() / "tyc2.dat.00.head").string(),
                             record_type::short_record, handed));
  EXPECT_EQ(handed.stars.size(), 2u);
}

}  // namespace
}  // namespace star290
