// dump and map: a converted database printed and drawn.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <tuple>

#include "cli/sky_map.h"
#include "database_test_support.h"
#include "io/io_error.h"
#include "stardb/area_format.h"

namespace star290 {
namespace {

using testing::bytes;
using testing::command_result;
using testing::edit;
using testing::in;
using testing::Inspect;
using testing::read_bytes;
using testing::run_star290;
using testing::temp_dir;
using testing::write_bytes;
namespace fs = std::filesystem;

// The values a dump row must show for a record, worked out from the fields.
struct expected_row {
  std::string area;
  double ra_deg;
  double dec_deg;
  std::string mag;
  std::string id;
};

expected_row expect_row(const std::string& area, const bytes& file, std::size_t index) {
  const decoded_record r = decode_record(record_type::standard_record, &file[110 + 11 * index]);
  char mag[8];
  std::snprintf(mag, sizeof mag, "%.1f", r.mag10 / 10.0);
  std::string id;
  if (r.id < 0) {
    const auto p = split_tycho2_id(r.id);
    id = "TYC " + std::to_string(p.tyc1) + "-" + std::to_string(p.tyc2) + "-" +
         std::to_string(p.tyc3);
  } else {
    char text[24];
    std::snprintf(text, sizeof text, "UCAC4 %03d-%06d", r.id >> 20, r.id & 0xFFFFF);
    id = text;
  }
  return {area, r.ra_field * 360.0 / 16777215, r.dec_field * 90.0 / 8388607, mag, id};
}

// The fields of CSV line `n` (0: the column names).
std::vector<std::string> csv_fields(const std::string& out, std::size_t n) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < n; ++i) start = out.find('\n', start) + 1;
  std::vector<std::string> fields;
  std::size_t end = out.find('\n', start);
  for (std::size_t at = start; at <= end;) {
    const std::size_t comma = std::min(out.find(',', at), end);
    fields.push_back(out.substr(at, comma - at));
    at = comma + 1;
  }
  return fields;
}

TEST_F(Inspect, DumpShowsEveryStarDecoded) {
  const bytes north = read_bytes(file("1801"));
  const bytes south = read_bytes(file("0101"));
  const expected_row polaris = expect_row("1801", north, 0);
  EXPECT_EQ(polaris.id, "TYC 4628-237-1");
  EXPECT_EQ(polaris.mag, "2.0");
  std::size_t ucac4_at = 0;
  while (expect_row("0101", south, ucac4_at).id.rfind("UCAC4", 0) != 0) ++ucac4_at;

  const command_result csv = run_star290({"dump", database_->path().string(), "--area", "1801"});
  ASSERT_EQ(csv.exit_code, 0) << csv.err;
  EXPECT_EQ(csv.out.rfind("area,ra_deg,dec_deg,mag,id\n", 0), 0u);
  EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'),
            1 + static_cast<long>(records_in(file("1801"))));
  const auto all = run_star290({"dump", database_->path().string()});
  EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'),
            1 + check(database_->path()).summary.stars);

  for (const auto& [out, index, row] :
       {std::tuple{csv.out, std::size_t{1}, polaris},
        std::tuple{run_star290({"dump", database_->path().string(), "--area", "0101.290"}).out,
                   ucac4_at + 1, expect_row("0101", south, ucac4_at)}}) {
    const auto fields = csv_fields(out, index);
    ASSERT_EQ(fields.size(), 5u) << out;
    EXPECT_EQ(fields[0], row.area);
    EXPECT_NEAR(std::stod(fields[1]), row.ra_deg, 1e-6);
    EXPECT_NEAR(std::stod(fields[2]), row.dec_deg, 1e-6);
    EXPECT_EQ(fields[3], row.mag);
    EXPECT_EQ(fields[4], row.id);
  }

  const command_result json =
      run_star290({"dump", database_->path().string(), "--area", "1801", "--format", "json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  char first[200];
  std::snprintf(first, sizeof first,
                "[\n  {\"area\": \"1801\", \"ra_deg\": %.6f, \"dec_deg\": %.6f, \"mag\": 2.0, "
                "\"id\": \"TYC 4628-237-1\"},\n",
                polaris.ra_deg, polaris.dec_deg);
  EXPECT_EQ(json.out.rfind(first, 0), 0u) << json.out;
  EXPECT_EQ(json.out.substr(json.out.size() - 4), "}\n]\n");
  std::size_t objects = 0;
  for (std::size_t at = 0; (at = json.out.find("{\"area\"", at)) != std::string::npos; ++at)
    ++objects;
  EXPECT_EQ(objects, records_in(file("1801")));

  EXPECT_EQ(run_star290({"dump", database_->path().string(), "--area", "0105"}).exit_code, 2);
}

// A PNG read back as grey levels, 0 to 255; empty when it is no PNG.
struct grey_picture {
  int width = 0;
  int height = 0;
  std::vector<int> grey;
  int at(double x, double y) const {
    return grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)];
  }
};

grey_picture read_png(const fs::path& path) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  grey_picture picture;
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    picture.width = cairo_image_surface_get_width(surface);
    picture.height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, data + y * stride + x * 4, 4);
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        picture.grey.push_back((r * 299 + g * 587 + b * 114) / 1000);
      }
    }
  }
  cairo_surface_destroy(surface);
  return picture;
}

TEST_F(Inspect, MapWritesAPictureOfTheGivenSize) {
  const fs::path png = copy / "sky.png";
  const command_result result =
      run_star290({"map", database_->path().string(), "--output", png.string(), "--width", "720"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find(png.string()), std::string::npos) << result.out;

  const grey_picture picture = read_png(png);
  ASSERT_EQ(picture.width, 720);
  EXPECT_EQ(picture.height, 360);
  // The brightest star shines where the projection puts it; the sky beyond
  // the ellipse stays black.
  const decoded_record brightest =
      decode_record(record_type::standard_record, &read_bytes(file("1801"))[110]);
  const cli::picture_point p =
      cli::project(ra_from_field(brightest.ra_field), dec_from_field(brightest.dec_field), 720);
  EXPECT_GT(picture.at(p.x, p.y), 200);
  EXPECT_EQ(picture.at(40, 180 - 100), 0);
}

TEST(SkyMap, DensityShowsOnALogarithmicScaleUnderTheDiscsOfBrightStars) {
  // Three patches of faint stars, each ten times denser than the last
  // (about 1.6, 16 and 160 stars a pixel), and one bright star.
  cli::sky_map map(1440);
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
  ASSERT_EQ(picture.width, 1440);

  // The median of the middle of each patch: every tenfold step shows.
  std::array<int, 3> level{};
  for (std::size_t i = 0; i < patch_ra.size(); ++i) {
    const cli::picture_point centre = cli::project(patch_ra[i], patch_dec, 1440);
    std::vector<int> values;
    for (int dy = -6; dy <= 6; ++dy) {
      for (int dx = -6; dx <= 6; ++dx) values.push_back(picture.at(centre.x + dx, centre.y + dy));
    }
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    level[i] = values[values.size() / 2];
  }
  const cli::picture_point empty = cli::project(patch_ra[0], patch_dec + 0.2, 1440);
  EXPECT_GT(level[0], picture.at(empty.x, empty.y) + 15) << level[0];
  EXPECT_GT(level[1], level[0] + 25) << level[1];
  EXPECT_GT(level[2], level[1] + 25) << level[2] << " " << level[1] << " " << level[0];

  // The bright star is a white disc some pixels wide with a dark rim.
  const cli::picture_point star = cli::project(bright_ra, bright_dec, 1440);
  for (const double dy : {-2.5, 0.0, 2.5}) EXPECT_GT(picture.at(star.x, star.y + dy), 230) << dy;
  EXPECT_LT(picture.at(star.x, star.y + 6), 40);
}

TEST(SkyMap, KeyFollowsTheMagnitudesPresent) {
  struct row {
    const char* name;
    std::vector<std::int64_t> counts;
    std::int32_t first_mag10;  // of counts[0]
    std::int64_t disc_limit;
    cli::magnitude_key expected;
  };
  // Magnitude m at index 20 + 10 m, to 17.5.
  std::vector<std::int64_t> deep(20 + 176, 0);
  deep[20 - 14] = 1;     // -1.4
  deep[20 + 20] = 40;    // 2.0
  deep[20 + 55] = 3000;  // 5.5
  deep[20 + 175] = 9000000;
  const row rows[] = {
      {"no stars", {}, 0, 100, {0, 0, 0, -1, 0}},
      {"all discs", {0, 0, 5, 0, 7}, 0, 100, {12, 2, 4, 4, 12}},
      {"discs stop at a whole tenth", {0, 0, 5, 0, 7}, 0, 11, {12, 2, 4, 2, 5}},
      {"no discs when the brightest are too many", {0, 0, 5, 0, 7}, 0, 4, {12, 2, 4, 1, 0}},
      {"a deep database", deep, -20, 2500, {9003041, -14, 175, 20, 41}},
  };
  for (const row& r : rows) {
    const cli::magnitude_key key = cli::pick_magnitudes(r.counts, r.first_mag10, r.disc_limit);
    EXPECT_EQ(std::tie(key.stars, key.brightest, key.faintest, key.faintest_disc, key.discs),
              std::tie(r.expected.stars, r.expected.brightest, r.expected.faintest,
                       r.expected.faintest_disc, r.expected.discs))
        << r.name;
  }
}

TEST(SkyMap, AWriteThatFailsNamesTheFileAndLeavesDevicesAlone) {
  cli::sky_map map(720);
  map.add_star(1.0, 0.5, 40);
  temp_dir out;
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
      EXPECT_EQ(error.what(), c.text);
      EXPECT_EQ(error.path(), c.output.string());
    }
  }
  EXPECT_TRUE(fs::exists("/dev/full"));
}

}  // namespace
}  // namespace star290
