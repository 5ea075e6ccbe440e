// The sky map: the density shading, the key and the failures of writing.
#include "sky_map/sky_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <tuple>

#include "io/io_error.h"
#include "sky_map/grey_picture.h"
#include "support/temp_dir.h"

namespace star290 {
namespace {

using testing::grey_picture;
using testing::read_png;
using testing::temp_dir;
using testing::write_bytes;
namespace fs = std::filesystem;

TEST(SkyMap, DensityShowsOnALogarithmicScaleUnderTheDiscsOfBrightStars) {
  // Three patches of faint stars, each ten times denser than the last
  // (about 1.6, 16 and 160 stars a pixel), and one bright star.
  sky_map map(1440);
  // The fixed seed repeats the same scatter on each run, so the thresholds below cannot pass one
  // time and fail the next.
  std::mt19937 random(290);
  std::uniform_real_distribution<double> spread(-0.04, 0.04);
  const std::array<double, 3> patch_ra{0.7, 1.4, 2.1};
  constexpr double patch_dec = 0.3;
  for (std::size_t i = 0; i < patch_ra.size(); ++i) {
    const int stars = 1000 * static_cast<int>(std::pow(10, i));
    for (int s = 0; s < stars; ++s)
      map.add_star(patch_ra[i] + spread(random), patch_dec + spread(random), 150);
  }
  constexpr double bright_ra = 2.5, bright_dec = -0.35;
  map.add_star(bright_ra, bright_dec, -10);
  temp_dir out;
  map.write_png(out / "sky.png", "Test");
  const grey_picture picture = read_png(out / "sky.png");
  // A failed read gives width 0 and no grey values, and at() does not check its index, so the test
  // must stop here.
  ASSERT_EQ(picture.width, 1440);

  // The median of the middle of each patch: every tenfold step shows.
  std::array<int, 3> level{};
  for (std::size_t i = 0; i < patch_ra.size(); ++i) {
    // The width passed to project must be the map's own, or the points would not be pixels of this
    // picture.
    const picture_point centre = project(patch_ra[i], patch_dec, 1440);
    std::vector<int> values;
    for (int dy = -6; dy <= 6; ++dy) {
      for (int dx = -6; dx <= 6; ++dx) values.push_back(picture.at(centre.x + dx, centre.y + dy));
    }
    // The square holds 13 * 13 = 169 values, so index 84 has 84 on either side. A median is not
    // moved by a few stray pixels, as a mean would be.
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    level[i] = values[values.size() / 2];
  }
  // The patch reaches 0.04 from its centre, so a point 0.2 away shows the background without
  // stars.
  const picture_point empty = project(patch_ra[0], patch_dec + 0.2, 1440);
  EXPECT_GT(level[0], picture.at(empty.x, empty.y) + 15) << level[0];
  EXPECT_GT(level[1], level[0] + 25) << level[1];
  EXPECT_GT(level[2], level[1] + 25) << level[2] << " " << level[1] << " " << level[0];

  // The bright star is a white disc some pixels wide with a dark rim.
  const picture_point star = project(bright_ra, bright_dec, 1440);
  for (const double dy : {-2.5, 0.0, 2.5}) EXPECT_GT(picture.at(star.x, star.y + dy), 230) << dy;
  EXPECT_LT(picture.at(star.x, star.y + 6), 40);
}

TEST(SkyMap, KeyFollowsTheMagnitudesPresent) {
  struct row {
    const char* name;
    std::vector<std::int64_t> counts;
    std::int32_t first_mag10;  // of counts[0]
    std::int64_t disc_limit;
    magnitude_key expected;
  };
  // Magnitude m at index 20 + 10 m, to 17.5.
  std::vector<std::int64_t> deep(20 + 176, 0);
  deep[20 - 14] = 1;     // -1.4
  deep[20 + 20] = 40;    // 2.0
  deep[20 + 55] = 3000;  // 5.5
  deep[20 + 175] = 9000000;
  // Expected values are stars, brightest, faintest, faintest_disc and discs. With 5 stars at 2 and
  // 7 at 4, a limit of 11 takes the 5 but not all 12, so discs end at 2. A limit of 4 does not
  // even take the 5, which gives 1, one below the brightest, and 0 discs. In the deep row 1 + 40 =
  // 41 fit into 2500, but 3000 more do not.
  const row rows[] = {
      {"no stars", {}, 0, 100, {0, 0, 0, -1, 0}},
      {"all discs", {0, 0, 5, 0, 7}, 0, 100, {12, 2, 4, 4, 12}},
      {"discs stop at a whole tenth", {0, 0, 5, 0, 7}, 0, 11, {12, 2, 4, 2, 5}},
      {"no discs when the brightest are too many", {0, 0, 5, 0, 7}, 0, 4, {12, 2, 4, 1, 0}},
      {"a deep database", deep, -20, 2500, {9003041, -14, 175, 20, 41}},
  };
  for (const row& r : rows) {
    const magnitude_key key = pick_magnitudes(r.counts, r.first_mag10, r.disc_limit);
    EXPECT_EQ(std::tie(key.stars, key.brightest, key.faintest, key.faintest_disc, key.discs),
              std::tie(r.expected.stars, r.expected.brightest, r.expected.faintest,
                       r.expected.faintest_disc, r.expected.discs))
        << r.name;
  }
}

TEST(SkyMap, AWriteThatFailsNamesTheFileAndLeavesDevicesAlone) {
  sky_map map(720);
  map.add_star(1.0, 0.5, 40);
  temp_dir out;
  // An empty regular file stands where the first output path needs a folder, so opening that path
  // fails with ENOTDIR, which is 20 on Linux.
  write_bytes(out / "file", {});
  const struct {
    fs::path output;
    std::string text;
  } cases[] = {
      {out / "file" / "sky.png", "I/O error 20"},
      {"/dev/full", "Disk full"},
  };
  for (const auto& c : cases) {
    if (c.output == "/dev/full" && !fs::exists(c.output)) continue;
    try {
      map.write_png(c.output, "");
      ADD_FAILURE() << c.output;
    } catch (const io_error& error) {
      // The expected text is a std::string, so this compares characters and not pointers.
      EXPECT_EQ(error.what(), c.text);
      EXPECT_EQ(error.path(), c.output.string());
    }
  }
  EXPECT_TRUE(fs::exists("/dev/full"));
}

}  // namespace
}  // namespace star290
