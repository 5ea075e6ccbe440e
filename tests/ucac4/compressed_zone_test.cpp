// Zone files read in their gzip and bzip2 forms.
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <filesystem>
#include <tuple>
#include <vector>

#include "io/io_error.h"
#include "support/compress.h"
#include "support/handed_stars.h"
#include "support/temp_dir.h"
#include "ucac4/zone_reader.h"
#include "zone_records.h"

namespace star290 {
namespace {

namespace fs = std::filesystem;
using testing::record_of_mag10;
using testing::zone_record;

// A star as the reader hands it over: its record, area, label and magnitude.
using star = std::tuple<std::array<std::uint8_t, 11>, std::uint16_t, std::int32_t>;

std::vector<std::uint8_t> zone_bytes(std::size_t count, std::size_t trailing = 0) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < count; ++i) {
    zone_record r = record_of_mag10(static_cast<std::int32_t>(100 + i % 50));
    r.ra = static_cast<std::int32_t>(1000000 * i + 7);
    r.spd = static_cast<std::int32_t>(100000000 + i);
    r.pmrac = static_cast<std::int16_t>(i);
    const auto record = testing::encode_zone_record(r);
    bytes.insert(bytes.end(), record.begin(), record.end());
  }
  bytes.insert(bytes.end(), trailing, 0x5A);
  return bytes;
}

class CompressedZoneTest : public ::testing::Test {
 protected:
  // The stars of the zone, decoded as zone 1 into standard records.
  std::vector<star> delivered() {
    testing::handed_stars handed;
    problem = reader.decode(0, path.string(), record_type::standard_record, handed);
    std::vector<star> stars;
    for (const decoded_star& s : handed.stars) stars.emplace_back(s.record.bytes, s.tag, s.mag10);
    return stars;
  }

  void write_compressed(const std::vector<std::uint8_t>& plain, bool bzip2) {
    fs::remove(dir / "z001.gz");
    fs::remove(dir / "z001.bz2");
    testing::write_bytes(dir / (bzip2 ? "z001.bz2" : "z001.gz"),
                         testing::packed_bytes(plain, bzip2));
  }

  testing::temp_dir dir;
  fs::path path = dir / "z001";
  ucac4_reader reader{ucac4_decoder{2017.5}};
  read_problem problem;
  std::size_t descriptors = testing::open_descriptors();
};

// The same stars, and the same bytes of a record cut short at the end left
// out and counted.
TEST_F(CompressedZoneTest, DeliversTheStarsOfThePlainFile) {
  const auto real = testing::read_bytes(testing::test_data_dir() / "z001");
  for (const auto& plain : {zone_bytes(400, 40), real}) {
    const std::int64_t cut = static_cast<std::int64_t>(plain.size() % ucac4_record_size);
    testing::write_bytes(path, plain);
    const auto expected = delivered();
    ASSERT_GT(expected.size(), 200u);
    EXPECT_EQ(reader.shortfall().bytes_left_out, cut);
    fs::remove(path);
    for (const bool bzip2 : testing::bzip2_choices()) {
      write_compressed(plain, bzip2);
      EXPECT_EQ(delivered(), expected) << bzip2;
      EXPECT_EQ(reader.shortfall().bytes_left_out, cut) << bzip2;
      EXPECT_FALSE(problem);
      EXPECT_EQ(testing::open_descriptors(), descriptors);
    }
  }
}

TEST_F(CompressedZoneTest, ThePlainFileWinsOverItsCompressedForm) {
  testing::write_bytes(path, zone_bytes(3));
  write_compressed(zone_bytes(5), false);
  EXPECT_EQ(delivered().size(), 3u);
}

TEST_F(CompressedZoneTest, DataShorterThanOneRecordIsAStreamReadError) {
  for (const std::size_t size : {0u, 40u, 77u}) {
    write_compressed(std::vector<std::uint8_t>(size, 0x11), testing::bzip2_read && size == 40);
    try {
      delivered();
      ADD_FAILURE() << size << " bytes: no error";
    } catch (const io_error& e) {
      EXPECT_STREQ(e.what(), "Stream read error") << size;
    }
    // Closed after the error: Windows could not replace an open file.
    EXPECT_EQ(testing::open_descriptors(), descriptors) << size;
  }
}

TEST_F(CompressedZoneTest, DataDamagedFromTheStartCannotBeOpened) {
  testing::write_bytes(dir / "z001.gz", zone_bytes(3));  // not gzip data at all
  EXPECT_TRUE(delivered().empty());
  ASSERT_TRUE(problem);
  EXPECT_EQ(problem->code, EBADMSG);
  EXPECT_EQ(problem->path, path.string());
  EXPECT_FALSE(problem->part_way);
  EXPECT_EQ(testing::open_descriptors(), descriptors);
}

TEST_F(CompressedZoneTest, DataCutShortEndsTheZoneAfterItsLastWholeRecord) {
  for (const bool bzip2 : testing::bzip2_choices()) {
    const auto plain = zone_bytes(3000);
    const auto packed = testing::packed_bytes(plain, bzip2);
    write_compressed({}, bzip2);
    testing::write_bytes(dir / (bzip2 ? "z001.bz2" : "z001.gz"),
                         {packed.begin(), packed.begin() + packed.size() * 2 / 3});
    testing::handed_stars handed;
    problem = reader.decode(0, path.string(), record_type::standard_record, handed);
    const std::vector<decoded_star>& stars = handed.stars;
    // bzip2 gives up a whole block, gzip what it could inflate.
    if (!bzip2) {
      ASSERT_GT(stars.size(), 200u);
    }
    ASSERT_LT(stars.size(), 3000u);
    for (std::size_t i = 0; i < stars.size(); ++i)
      EXPECT_EQ(testing::record_id(stars[i]), 1048576 + static_cast<std::int32_t>(i + 1));
    ASSERT_TRUE(problem) << bzip2;
    EXPECT_EQ(problem->code, EBADMSG);
    // Named by the file that is damaged; part way when stars came before it.
    EXPECT_EQ(problem->part_way, !stars.empty());
    EXPECT_EQ(problem->file(), (dir / (bzip2 ? "z001.bz2" : "z001.gz")).string());
    EXPECT_EQ(testing::open_descriptors(), descriptors);
  }
}

}  // namespace
}  // namespace star290
