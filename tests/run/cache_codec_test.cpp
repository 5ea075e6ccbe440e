// The pass cache's compact slices: every record and tag comes back exactly
// and in order, and a zone's slice is smaller than its records.
#include "run/cache_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

namespace star290 {
namespace {

cached_star star_of(record_type type, std::uint16_t tag, std::int32_t id, double ra, double dec,
                    std::int32_t mag10) {
  return {tag, make_record(type, id, ra, dec, mag10).bytes};
}

// Encodes the stars after a byte already in the buffer, and decodes them again.
std::vector<cached_star> round_trip(record_type type, const std::vector<cached_star>& stars,
                                    std::size_t& encoded_bytes) {
  std::vector<std::uint8_t> encoded{0xAB};
  encode_slice(type, stars, encoded);
  encoded_bytes = encoded.size() - 1;
  std::vector<cached_star> back;
  const std::int64_t count =
      decode_slice(type, encoded.data() + 1, [&](std::uint16_t tag, const std::uint8_t* r) {
        cached_star s{tag, {}};
        std::copy(r, r + record_size(type), s.record.begin());
        back.push_back(s);
      });
  EXPECT_EQ(count, static_cast<std::int64_t>(stars.size()));
  return back;
}

TEST(SliceCodec, GivesBackEveryStarInOrderAtTheFieldLimits) {
  constexpr double pi = 3.14159265358979323846;
  for (const record_type type : {record_type::short_record, record_type::standard_record}) {
    SCOPED_TRACE(std::to_string(record_size(type)) + "-byte records");
    const std::vector<cached_star> stars = {
        star_of(type, 145, ucac4_star_id(450, 1), 0.0, 0.0, 129),
        star_of(type, 0 | label_bit, ucac4_star_id(1, 7), 2.0 * pi, -pi / 2, -20),
        star_of(type, 145, INT32_MAX, 1.0, 1e-9, 234),
        star_of(type, 289, tycho2_star_id(9537, 32767, 2), 6.0, pi / 2, 0),
        star_of(type, 145 | label_bit, INT32_MIN, 6.28, -1e-9, -1),
        star_of(type, 0, tycho2_star_id(1, 1, 1), 0.0, -pi / 2, 100),
        star_of(type, 145, ucac4_star_id(900, 1048575), 3.0, -0.5, 18),
    };
    std::size_t bytes = 0;
    EXPECT_EQ(round_trip(type, stars, bytes), stars);
    // One star alone, and a slice of one value per field.
    EXPECT_EQ(round_trip(type, {stars[3]}, bytes), std::vector<cached_star>{stars[3]});
    const std::vector<cached_star> same(5, stars[1]);
    EXPECT_EQ(round_trip(type, same, bytes), same);
  }
  std::size_t bytes = 0;
  EXPECT_TRUE(round_trip(record_type::standard_record, {}, bytes).empty());
}

TEST(SliceCodec, KeepsAZonesStarsInFewerBytesThanTheirRecords) {
  // One pass's stars of a zone file near the equator, in file order: a
  // strip of declination, two zones of areas, random right ascensions.
  std::uint64_t state = 12345;
  const auto random = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<double>(state >> 11) / 9007199254740992.0;
  };
  for (const auto& [type, magnitudes, most] : {std::tuple{record_type::standard_record, 1, 8.0},
                                               std::tuple{record_type::standard_record, 10, 8.5},
                                               std::tuple{record_type::short_record, 1, 6.0}}) {
    std::vector<cached_star> stars;
    std::int32_t number = 0;
    for (int i = 0; i < 5000; ++i) {
      number += 1 + static_cast<int>(random() * 20);
      const auto area = static_cast<std::uint16_t>(114 + random() * 64);
      stars.push_back(star_of(type, random() < 0.01 ? area | label_bit : area,
                              ucac4_star_id(451, number), random() * 6.283185, 0.0035 * random(),
                              150 - i % magnitudes));
    }
    std::size_t bytes = 0;
    EXPECT_EQ(round_trip(type, stars, bytes), stars);
    EXPECT_LE(static_cast<double>(bytes) / static_cast<double>(stars.size()), most)
        << record_size(type) << "-byte records, " << magnitudes << " magnitudes";
  }
}

}  // namespace
}  // namespace star290
