// Zone files read in their gzip and bzip2 forms.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <tuple>
#include <vector>

#include "io/io_error.h"
#include "support/compress.h"
#include "support/temp_dir.h"
#include "ucac4/zone_reader.h"
#include "zone_records.h"

namespace star290 {
namespace {

namespace fs = std::filesystem;
using testing::record_of_mag10;
using testing::zone_record;

using star = std::tuple<std::int32_t, double, double, std::int32_t>;  // number, ra, dec, mag10

const magnitude_window all_magnitudes{-40.0, 80.0};
const magnitude_window mag_12{12.0, 1.0};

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
  // The stars of one zone conversion's worth of calls.
  std::vector<star> delivered(const magnitude_window& window) {
    reader.ucac4_state = 0;
    reader.ucac4_index = 0;
    reader.problem.reset();
    reader.shortfall = {};
    std::vector<star> stars;
    for (;;) {
      double ra = 0, dec = 0;
      std::int32_t mag10 = 0, number = 0;
      read_ucac4_star(reader, path.string(), ra, dec, mag10, number, window, [] { return true; });
      if (reader.ucac4_state == 0) break;
      stars.emplace_back(number, ra, dec, mag10);
    }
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
};

// The same stars, and the same bytes of a record cut short at the end left
// out and counted.
TEST_F(CompressedZoneTest, DeliversTheStarsOfThePlainFile) {
  const auto real = testing::read_bytes(testing::test_data_dir() / "z001");
  for (const auto& plain : {zone_bytes(400, 40), real}) {
    const std::int64_t cut = static_cast<std::int64_t>(plain.size() % ucac4_record_size);
    testing::write_bytes(path, plain);
    const auto expected_all = delivered(all_magnitudes);
    EXPECT_EQ(reader.shortfall.bytes_left_out, cut);
    const auto expected_12 = delivered(mag_12);
    ASSERT_FALSE(expected_12.empty());
    fs::remove(path);
    for (const bool bzip2 : testing::bzip2_choices()) {
      write_compressed(plain, bzip2);
      EXPECT_EQ(delivered(all_magnitudes), expected_all) << bzip2;
      EXPECT_EQ(reader.shortfall.bytes_left_out, cut) << bzip2;
      EXPECT_EQ(delivered(mag_12), expected_12) << bzip2;
      EXPECT_FALSE(reader.problem);
      EXPECT_FALSE(reader.stream.is_open());
    }
  }
}

TEST_F(CompressedZoneTest, ThePlainFileWinsOverItsCompressedForm) {
  testing::write_bytes(path, zone_bytes(3));
  write_compressed(zone_bytes(5), false);
  EXPECT_EQ(delivered(all_magnitudes).size(), 3u);
}

TEST_F(CompressedZoneTest, DataShorterThanOneRecordIsAStreamReadError) {
  for (const std::size_t size : {0u, 40u, 77u}) {
    write_compressed(std::vector<std::uint8_t>(size, 0x11), testing::bzip2_read && size == 40);
    try {
      delivered(all_magnitudes);
      ADD_FAILURE() << size << " bytes: no error";
    } catch (const io_error& e) {
      EXPECT_STREQ(e.what(), "Stream read error") << size;
    }
    reader.stream.close();  // as the run's end would; Windows keeps open files
  }
}

TEST_F(CompressedZoneTest, DataDamagedFromTheStartCannotBeOpened) {
  testing::write_bytes(dir / "z001.gz", zone_bytes(3));  // not gzip data at all
  EXPECT_TRUE(delivered(all_magnitudes).empty());
  ASSERT_TRUE(reader.problem);
  EXPECT_EQ(reader.problem->code, EBADMSG);
  EXPECT_FALSE(reader.problem->part_way);
  EXPECT_FALSE(reader.stream.is_open());
}

TEST_F(CompressedZoneTest, DataCutShortEndsTheZoneAfterItsLastWholeRecord) {
  for (const bool bzip2 : testing::bzip2_choices()) {
    const auto plain = zone_bytes(3000);
    const auto packed = testing::packed_bytes(plain, bzip2);
    write_compressed({}, bzip2);
    testing::write_bytes(dir / (bzip2 ? "z001.bz2" : "z001.gz"),
                         {packed.begin(), packed.begin() + packed.size() * 2 / 3});
    const auto stars = delivered(all_magnitudes);
    // bzip2 gives up a whole block, gzip what it could inflate.
    if (!bzip2) {
      ASSERT_GT(stars.size(), 200u);
    }
    ASSERT_LT(stars.size(), 3000u);
    for (std::size_t i = 0; i < stars.size(); ++i)
      EXPECT_EQ(std::get<0>(stars[i]), static_cast<std::int32_t>(i + 1));
    ASSERT_TRUE(reader.problem) << bzip2;
    EXPECT_EQ(reader.problem->code, EBADMSG);
    // Named by the file that is damaged; part way when stars came before it.
    EXPECT_EQ(reader.problem->part_way, !stars.empty());
    EXPECT_EQ(reader.problem->file(), (dir / (bzip2 ? "z001.bz2" : "z001.gz")).string());
    EXPECT_EQ(reader.ucac4_state, 0);
    EXPECT_FALSE(reader.stream.is_open());
  }
}

}  // namespace
}  // namespace star290
