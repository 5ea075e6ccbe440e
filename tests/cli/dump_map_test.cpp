// dump and map: a converted database printed and drawn.
#include <algorithm>
#include <cstdio>
#include <tuple>

#include "database_test_support.h"
#include "sky_map/grey_picture.h"
#include "sky_map/sky_map.h"
#include "stardb/area_format.h"

namespace star290 {
namespace {

using testing::bytes;
using testing::command_result;
using testing::edit;
using testing::grey_picture;
using testing::in;
using testing::Inspect;
using testing::read_bytes;
using testing::read_png;
using testing::run_star290;
namespace fs = std::filesystem;

// The values a dump row must show for a record, worked out from the fields.
struct expected_row {
  std::string area;
  double ra_deg;
  double dec_deg;
  // Magnitude and identifier are kept as text because they are compared exactly as printed; the
  // two angles are numbers and get a tolerance.
  std::string mag;
  std::string id;
};

// Works out the row for record `index`, counted from 0 behind the 110 byte header. The index must
// lie within the file, as nothing here checks it.
expected_row expect_row(const std::string& area, const bytes& file, std::size_t index) {
  const decoded_record r = decode_record(record_type::standard_record, &file[110 + 11 * index]);
  char mag[8];
  // Magnitudes are stored in tenths: 20 is printed as "2.0".
  std::snprintf(mag, sizeof mag, "%.1f", r.mag10 / 10.0);
  std::string id;
  // The sign selects the catalogue: a negative id packs the three parts of a Tycho-2 number, any
  // other a UCAC4 zone and star.
  if (r.id < 0) {
    const auto p = split_tycho2_id(r.id);
    id = "TYC " + std::to_string(p.tyc1) + "-" + std::to_string(p.tyc2) + "-" +
         std::to_string(p.tyc3);
  } else {
    char text[24];
    // The low 20 bits are the number within the zone and the bits above them the zone. 5242922 is
    // 5 * 1048576 + 42 and gives "UCAC4 005-000042".
    std::snprintf(text, sizeof text, "UCAC4 %03d-%06d", r.id >> 20, r.id & 0xFFFFF);
    id = text;
  }
  // The largest field value stands for the full angle: 16777215 for 360 degrees of right ascension
  // and 8388607 for 90 degrees of declination, whose sign is kept.
  return {area, r.ra_field * 360.0 / 16777215, r.dec_field * 90.0 / 8388607, mag, id};
}

// The fields of CSV line `n` (0: the column names).
std::vector<std::string> csv_fields(const std::string& out, std::size_t n) {
  std::size_t start = 0;
  // Steps over n line breaks to reach line n, which must exist and end with a line break.
  for (std::size_t i = 0; i < n; ++i) start = out.find('\n', start) + 1;
  std::vector<std::string> fields;
  std::size_t end = out.find('\n', start);
  // Running up to and including `end` keeps an empty last field: "a,b," gives three fields. Quoted
  // commas are not treated specially.
  for (std::size_t at = start; at <= end;) {
    // The next comma may belong to a later line or not exist at all; the minimum cuts the field
    // off at the end of this line.
    const std::size_t comma = std::min(out.find(',', at), end);
    fields.push_back(out.substr(at, comma - at));
    at = comma + 1;
  }
  return fields;
}

TEST_F(Inspect, DumpShowsEveryStarDecoded) {
  const bytes north = read_bytes(file("1801"));
  const bytes south = read_bytes(file("0101"));
  // Polaris is expected as the very first record of its area, because the database is sorted from
  // bright to faint.
  const expected_row polaris = expect_row("1801", north, 0);
  EXPECT_EQ(polaris.id, "TYC 4628-237-1");
  EXPECT_EQ(polaris.mag, "2.0");
  // Looks for the first UCAC4 star in the area, so that both forms of identifier are compared
  // below. The loop relies on the area holding one.
  std::size_t ucac4_at = 0;
  while (expect_row("0101", south, ucac4_at).id.rfind("UCAC4", 0) != 0) ++ucac4_at;

  const command_result csv = run_star290({"dump", database_->path().string(), "--area", "1801"});
  ASSERT_EQ(csv.exit_code, 0) << csv.err;
  EXPECT_EQ(csv.out.rfind("area,ra_deg,dec_deg,mag,id\n", 0), 0u);
  // One line of column names plus one line per record.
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
    // Rounding to six decimals changes a value by at most 0.0000005, which stays within this
    // tolerance.
    EXPECT_NEAR(std::stod(fields[1]), row.ra_deg, 1e-6);
    EXPECT_NEAR(std::stod(fields[2]), row.dec_deg, 1e-6);
    EXPECT_EQ(fields[3], row.mag);
    EXPECT_EQ(fields[4], row.id);
  }

  const command_result json =
      run_star290({"dump", database_->path().string(), "--area", "1801", "--format", "json"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  char first[200];
  // The magnitude is a bare JSON number while area and id are strings. The comma at the end of the
  // row requires that another star follows.
  std::snprintf(first, sizeof first,
                "[\n  {\"area\": \"1801\", \"ra_deg\": %.6f, \"dec_deg\": %.6f, \"mag\": 2.0, "
                "\"id\": \"TYC 4628-237-1\"},\n",
                polaris.ra_deg, polaris.dec_deg);
  EXPECT_EQ(json.out.rfind(first, 0), 0u) << json.out;
  // The last object is followed directly by the closing bracket, as JSON allows no trailing comma.
  EXPECT_EQ(json.out.substr(json.out.size() - 4), "}\n]\n");
  std::size_t objects = 0;
  for (std::size_t at = 0; (at = json.out.find("{\"area\"", at)) != std::string::npos; ++at)
    ++objects;
  EXPECT_EQ(objects, records_in(file("1801")));

  // 0105 is refused as an area with exit code 2, instead of giving an empty listing.
  EXPECT_EQ(run_star290({"dump", database_->path().string(), "--area", "0105"}).exit_code, 2);
}

TEST_F(Inspect, MapWritesAPictureOfTheGivenSize) {
  // The picture goes into the folder of this test and not into the shared database.
  const fs::path png = copy / "sky.png";
  const command_result result =
      run_star290({"map", database_->path().string(), "--output", png.string(), "--width", "720"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find(png.string()), std::string::npos) << result.out;

  const grey_picture picture = read_png(png);
  // The map is twice as wide as high, so only the width is given. The width is asserted because
  // the points read below assume 720 columns.
  ASSERT_EQ(picture.width, 720);
  EXPECT_EQ(picture.height, 360);
  // The brightest star shines where the projection puts it; the sky beyond
  // the ellipse stays black.
  const decoded_record brightest =
      decode_record(record_type::standard_record, &read_bytes(file("1801"))[110]);
  // The position is computed with the same projection and width as the map, so this checks that
  // the star is drawn there, not the projection itself.
  const picture_point p =
      project(ra_from_field(brightest.ra_field), dec_from_field(brightest.dec_field), 720);
  EXPECT_GT(picture.at(p.x, p.y), 200);
  // Column 40, row 80 lies 320 left of and 100 above the centre at (360, 180). For an ellipse
  // filling the picture, (320/360)² + (100/180)² is about 1.10, more than 1 and so outside.
  EXPECT_EQ(picture.at(40, 180 - 100), 0);
}

}  // namespace
}  // namespace star290
