#include "ucac4/zone_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "io/io_error.h"
#include "support/temp_dir.h"
#include "zone_records.h"

namespace star290 {
namespace {

using testing::record_of_mag10;
using testing::write_zone_file;
using testing::zone_record;

constexpr long double K = 4.8481368110953599358e-9L;
constexpr long double H = 1.5707963267948966192564L;
constexpr std::int32_t untouched = -777;

// One star as a call of the reader left it.
struct call_result {
  bool star = false;
  std::int32_t state = 0;
  double ra = untouched;
  double dec = untouched;
  std::int32_t mag10 = untouched;
  std::int32_t number = untouched;
};

class ZoneReaderTest : public ::testing::Test {
 protected:
  call_result next(const magnitude_window& window) {
    call_result r;
    r.star = read_ucac4_star(reader, path.string(), r.ra, r.dec, r.mag10, r.number, window,
                             tycho2_selected);
    r.state = reader.ucac4_state;
    EXPECT_EQ(r.star, r.state == 2);
    return r;
  }

  // The running numbers of the stars delivered until the zone ends.
  std::vector<std::int32_t> delivered(const magnitude_window& window) {
    reader.ucac4_state = 0;
    reader.ucac4_index = 0;
    std::vector<std::int32_t> numbers;
    for (call_result r = next(window); r.state == 2; r = next(window)) numbers.push_back(r.number);
    return numbers;
  }

  testing::temp_dir dir;
  std::filesystem::path path = dir / "z001";
  ucac4_reader reader{ucac4_decoder{2000.0}};
  std::function<bool()> tycho2_selected = [] { return false; };
};

const magnitude_window all_magnitudes{-40.0, 80.0};
const magnitude_window mag_12{12.0, 1.0};  // holds mag10 121..130

TEST(Ucac4DecodeTest, FieldsAreTakenLittleEndianFromTheirOffsets) {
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
  f.pmrac = 32767;
  f.pmdc = -32768;
  const ucac4_star s = ucac4_decoder(2000.0).decode(f);
  EXPECT_EQ(s.dec, static_cast<double>((200000000 - 0.00025L) * K - H));
  EXPECT_EQ(s.ra, static_cast<double>(1234567890 * K));
}

TEST(Ucac4DecodeTest, ProperMotionCarriesThePositionToTheEpoch) {
  ucac4_fields f;
  f.ra = 3600000;     // 1 degree
  f.spd = 432000000;  // declination +30 degrees
  f.pmrac = -1000;    // -100 mas/yr times cos(dec)
  f.pmdc = 500;       // +50 mas/yr
  const ucac4_star s = ucac4_decoder(2017.5).decode(f);

  const long double dt = 17.5L;
  const double dec = static_cast<double>(((432000000 - 0.00025L) + (500 * dt) / 10) * K - H);
  EXPECT_EQ(s.dec, dec);
  // The motion in right ascension is divided by the cosine of the stored double.
  EXPECT_EQ(s.ra, static_cast<double>((dt * (-1000 / cosl(dec)) / 10 + 3600000) * K));
  // 875 mas north; 1750 mas / cos(30 deg) west (to 0.02 mas).
  EXPECT_NEAR(s.dec, (30.0 + 0.875 / 3600) * std::numbers::pi / 180, 1e-10);
  EXPECT_NEAR(s.ra, (1.0 - 1.75 / 3600 / std::cos(std::numbers::pi / 6)) * std::numbers::pi / 180,
              1e-10);
}

TEST(Ucac4DecodeTest, MagnitudeIsTheSmallestOfThreeRoundedToEven) {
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
  for (std::int32_t m = -32768; m <= 32767; ++m) {
    f.magm = f.apasm_v = f.maga = static_cast<std::int16_t>(m);
    ASSERT_EQ(decoder.decode(f).mag10, std::llrint(m / 100.0L)) << m;
  }
}

TEST(Ucac4DecodeTest, TychoLabelFromIcf) {
  for (auto [icf, label] : std::vector<std::pair<std::int32_t, bool>>{
           {100000000, true}, {99999999, false}, {300000000, true}, {-1, false}, {0, false}}) {
    ucac4_fields f;
    f.icf = icf;
    EXPECT_EQ(ucac4_decoder(2000.0).decode(f).tycho2_label, label) << icf;
  }
}

TEST_F(ZoneReaderTest, TrailingBytesAfterTheLastWholeRecordAreIgnored) {
  write_zone_file(path, {record_of_mag10(125), record_of_mag10(125), record_of_mag10(125)}, 40);
  EXPECT_EQ(delivered(mag_12), (std::vector<std::int32_t>{1, 2, 3}));
  EXPECT_EQ(reader.ucac4_count, 3);
  EXPECT_FALSE(reader.stream.is_open());
}

TEST_F(ZoneReaderTest, RunningNumbersCountSkippedRecords) {
  write_zone_file(path, {record_of_mag10(80), record_of_mag10(125), record_of_mag10(131),
                         record_of_mag10(130), record_of_mag10(121)});
  EXPECT_EQ(delivered(mag_12), (std::vector<std::int32_t>{2, 4, 5}));
}

TEST_F(ZoneReaderTest, CallAfterTheLastDeliveredRecordClosesWithoutReading) {
  write_zone_file(path, {record_of_mag10(80), record_of_mag10(125)});
  const call_result last = next(mag_12);
  ASSERT_EQ(last.state, 2);
  EXPECT_EQ(last.number, 2);
  EXPECT_EQ(last.mag10, 125);

  const call_result after = next(mag_12);
  EXPECT_EQ(after.state, 0);
  EXPECT_EQ(reader.ucac4_index, 0);
  EXPECT_FALSE(reader.stream.is_open());
  // Nothing decoded: the outputs are as the caller left them.
  EXPECT_EQ(after.ra, untouched);
  EXPECT_EQ(after.dec, untouched);
  EXPECT_EQ(after.mag10, untouched);
  EXPECT_EQ(after.number, untouched);
}

TEST_F(ZoneReaderTest, LastRecordOutsideTheWindowEndsTheZoneInThatCall) {
  write_zone_file(path, {record_of_mag10(125), record_of_mag10(80), record_of_mag10(90)});
  EXPECT_EQ(next(mag_12).state, 2);
  const call_result end = next(mag_12);
  EXPECT_EQ(end.state, 0);
  EXPECT_EQ(end.number, 3);  // the values of the last record, of no use to the caller
  EXPECT_EQ(reader.ucac4_index, 0);
  EXPECT_FALSE(reader.stream.is_open());
}

TEST_F(ZoneReaderTest, WindowBounds) {
  struct row {
    double low, width;
    std::int32_t mag10;
    bool delivered;
  } rows[] = {
      {13.0, 0.1, 130, false}, {13.0, 0.1, 131, true}, {13.0, 0.1, 132, false},
      {-2.0, 3.0, -20, false}, {-2.0, 3.0, -19, true}, {-2.0, 3.0, 10, true},
      {-2.0, 3.0, 11, false},
  };
  for (const row& r : rows) {
    write_zone_file(path, {record_of_mag10(r.mag10)});
    EXPECT_EQ(delivered({r.low, r.width}).size(), r.delivered ? 1u : 0u)
        << r.low << " + " << r.width << ": " << r.mag10;
  }
}

TEST_F(ZoneReaderTest, TychoLabelSuppressesTheStarWhileTycho2IsSelected) {
  struct row {
    std::int32_t icf;
    bool selected;
    bool delivered;
    int asked;
  } rows[] = {
      {100000000, true, false, 1},
      {99999999, true, true, 0},
      {100000000, false, true, 1},
      {-2000000000, true, true, 0},
  };
  for (const row& r : rows) {
    zone_record rec = record_of_mag10(125);
    rec.icf = r.icf;
    write_zone_file(path, {rec});
    int asked = 0;
    tycho2_selected = [&] {
      ++asked;
      return r.selected;
    };
    EXPECT_EQ(delivered(mag_12).size(), r.delivered ? 1u : 0u) << r.icf;
    EXPECT_EQ(asked, r.asked) << r.icf;
  }
}

TEST_F(ZoneReaderTest, Tycho2SelectionIsAskedAnewForEveryLabelledRecord) {
  zone_record labelled = record_of_mag10(125);
  labelled.icf = 100000000;
  write_zone_file(path, {labelled, labelled, record_of_mag10(125), labelled, labelled});
  bool selected = false;
  tycho2_selected = [&] { return selected = !selected; };  // true, false, true, false
  EXPECT_EQ(delivered(mag_12), (std::vector<std::int32_t>{2, 3, 5}));

  write_zone_file(path, {labelled});
  call_result r = next(all_magnitudes);
  EXPECT_FALSE(r.star);
  EXPECT_EQ(r.state, 0);
}

TEST_F(ZoneReaderTest, MissingZoneFileFailsEveryOpen) {
  for (int call = 0; call < 2; ++call) {
    const call_result r = next(all_magnitudes);
    EXPECT_EQ(r.state, 0);
    ASSERT_TRUE(reader.problem);
    EXPECT_EQ(reader.problem->code, ENOENT);
    EXPECT_FALSE(r.star);
    EXPECT_EQ(r.mag10, untouched);
    EXPECT_EQ(r.ra, untouched);
    EXPECT_EQ(r.dec, untouched);
    EXPECT_EQ(r.number, untouched);
  }
  write_zone_file(path, {record_of_mag10(125)});
  EXPECT_EQ(next(all_magnitudes).state, 2);
  EXPECT_FALSE(reader.problem);
}

TEST_F(ZoneReaderTest, FolderAsZoneFileFailsToOpen) {
  std::filesystem::create_directory(path);
  EXPECT_FALSE(next(all_magnitudes).star);
  ASSERT_TRUE(reader.problem);
  EXPECT_EQ(reader.problem->code, testing::folder_as_file_code);
  EXPECT_FALSE(reader.stream.is_open());
}

TEST_F(ZoneReaderTest, FileShorterThanOneRecordIsAStreamReadError) {
  for (std::size_t size : {40u, 0u, 77u}) {
    testing::write_bytes(path, std::vector<std::uint8_t>(size, 0x11));
    reader.ucac4_state = 0;
    try {
      next(all_magnitudes);
      ADD_FAILURE() << size << " bytes: no error";
    } catch (const io_error& e) {
      EXPECT_STREQ(e.what(), "Stream read error") << size;
      EXPECT_EQ(e.code(), 0);
      // A cut record of its own kind, never mistaken for another failure.
      EXPECT_EQ(e.kind(), failure_kind::cut_record);
      EXPECT_EQ(e.record_bytes(), 78u);
      EXPECT_EQ(e.path(), path.string());
    }
    EXPECT_EQ(reader.ucac4_count, 0);
  }
}

TEST_F(ZoneReaderTest, RecordsStraddlingBufferFillsAreReadWhole) {
  // 400 records span three fills of the 12288-byte buffer; records 158 and 316
  // start in one fill and end in the next.
  std::vector<zone_record> records;
  for (std::int32_t i = 0; i < 400; ++i) {
    zone_record r = record_of_mag10(100 + i % 50);
    r.ra = 1000000 * i + 7;
    r.spd = 100000000 + i;
    records.push_back(r);
  }
  write_zone_file(path, records);
  std::int32_t n = 0;
  for (call_result r = next(all_magnitudes); r.state == 2; r = next(all_magnitudes), ++n) {
    ASSERT_EQ(r.number, n + 1);
    EXPECT_EQ(r.mag10, 100 + n % 50);
    EXPECT_EQ(r.ra, static_cast<double>((1000000 * n + 7) * K)) << n;
    EXPECT_EQ(r.dec, static_cast<double>(((100000000 + n) - 0.00025L) * K - H)) << n;
  }
  EXPECT_EQ(n, 400);
}

// The real zone file 1: 206 records around the south pole, 9 with the Tycho-2 label.
class RealZoneTest : public ZoneReaderTest {
 protected:
  void SetUp() override { path = testing::test_data_dir() / "z001"; }

  // Delivers the zone over one-magnitude windows from -5 to 35, as passes do.
  std::multiset<std::int32_t> delivered_over_passes() {
    std::multiset<std::int32_t> numbers;
    for (double low = -5.0; low < 35.0; low += 1.0)
      for (std::int32_t n : delivered({low, 1.0})) numbers.insert(n);
    return numbers;
  }
};

TEST_F(RealZoneTest, EveryStarIsDeliveredOnceOverThePasses) {
  const std::multiset<std::int32_t> all = delivered_over_passes();
  EXPECT_EQ(all.size(), 206u);
  EXPECT_EQ(std::set<std::int32_t>(all.begin(), all.end()).size(), 206u);
  EXPECT_EQ(*all.begin(), 1);
  EXPECT_EQ(*all.rbegin(), 206);
}

TEST_F(RealZoneTest, LabelledStarsAreLeftOutWithTycho2) {
  int asked = 0;
  tycho2_selected = [&] {
    ++asked;
    return true;
  };
  const std::multiset<std::int32_t> all = delivered_over_passes();
  EXPECT_EQ(all.size(), 197u);
  EXPECT_EQ(asked, 9 * 40);  // every labelled record, in every pass
}

TEST_F(RealZoneTest, DeclinationsLieInTheZone) {
  int stars = 0;
  for (call_result r = next(all_magnitudes); r.state == 2; r = next(all_magnitudes), ++stars) {
    EXPECT_LT(r.dec, -89.8 * std::numbers::pi / 180) << r.number;
    EXPECT_GE(r.dec, -std::numbers::pi / 2) << r.number;
    EXPECT_GE(r.ra, 0.0);
    EXPECT_LT(r.ra, 2 * std::numbers::pi);
  }
  EXPECT_EQ(stars, 206);
}

}  // namespace
}  // namespace star290
