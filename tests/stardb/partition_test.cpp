#include "stardb/partition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <set>
#include <vector>

#include "stardb/area_format.h"

namespace star290 {
namespace {

const double two_pi_d = 6.283185307179586;  // the double nearest to 2pi
const double half_pi_d = 1.5707963267948966;
const double inf = std::numeric_limits<double>::infinity();
const double nan_d = std::numeric_limits<double>::quiet_NaN();

double radians(double degrees) {
  return static_cast<double>(static_cast<long double>(degrees) * pi_l / 180.0L);
}

TEST(PartitionTables, HoldTheEqualAreaZones) {
  EXPECT_EQ(std::accumulate(cells_per_zone.begin(), cells_per_zone.end(), 0), 290);
  EXPECT_EQ(zone_boundaries[1], -85.23224404);
  EXPECT_EQ(zone_boundaries[9], 0.0);
  EXPECT_EQ(zone_boundaries[17], 85.23224404);
  EXPECT_EQ(zone_boundaries[18], 90.0);
  // The upper boundary of zone z encloses U/289 of the sphere, caps as halves.
  double cells = 0.5;
  for (int z = 1; z < 18; ++z) {
    const double expected = std::asin(-1.0 + 2.0 * cells / 289.0) * 180.0 / M_PI;
    EXPECT_NEAR(zone_boundaries[static_cast<std::size_t>(z)], expected, 5e-9) << "zone " << z;
    EXPECT_EQ(zone_boundaries[static_cast<std::size_t>(z)],
              -zone_boundaries[static_cast<std::size_t>(18 - z)]);
    cells += z + 1 < 18 ? cells_per_zone[static_cast<std::size_t>(z)] : 0.5;
  }
}

struct position_case {
  const char* name;
  double ra;
  double dec;
  const char* area;
};

TEST(AreaFileName, MapsPositionsInRadians) {
  const position_case cases[] = {
      {"origin", 0.0, 0.0, "1001.290"},
      {"negative zero declination", 0.0, -0.0, "1001.290"},
      {"north pole", 0.0, half_pi_d, "1801.290"},
      {"south pole", 0.0, -half_pi_d, "0101.290"},
      {"beyond the north pole", 1.0, 2.0, "1801.290"},
      {"beyond the south pole", 1.0, -2.0, "0101.290"},
      {"largest ra below 2pi", two_pi_d, 0.0, "1032.290"},
      {"first double above 2pi", std::nextafter(two_pi_d, 7.0), 0.0, "1001.290"},
      {"small negative ra", -1e-20, 0.0, "1001.290"},
      {"ra far beyond a turn", 100.0, 0.0, "1001.290"},
      {"infinite ra", inf, 0.0, "1001.290"},
      {"infinite declination", 0.0, -inf, "0101.290"},
      {"not-a-number declination", 1.0, nan_d, "0101.290"},
      {"not-a-number ra", nan_d, 0.5, "1201.290"},
  };
  for (const auto& c : cases) EXPECT_EQ(area_file_name(c.ra, c.dec), c.area) << c.name;
}

TEST(AreaFileName, MapsPositionsInDegrees) {
  const position_case cases[] = {
      {"south pole", 0, -90, "0101.290"},
      {"polaris region", 45, 89.26, "1801.290"},
      {"sirius", 101.2875, -16.7161, "0808.290"},
      {"vega", 279.2347, 38.7837, "1316.290"},
      {"last cell on the equator", 359.75, 0, "1032.290"},
      {"zone 4", 180, -60, "0406.290"},
      {"just outside the south cap", 10, -85.2, "0201.290"},
      {"north of a zone boundary", 300, 12.8, "1124.290"},
      {"south of a zone boundary", 300, -12.8, "0824.290"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(area_file_name(radians(c.ra), radians(c.dec)), c.area) << c.name;
  }
}

// A declination exactly on a boundary belongs to the zone north of it; the
// boundary is compared in degrees formed in extended precision.
TEST(AreaOf, PutsTheBoundaryItselfInTheNorthernZone) {
  for (int z = 1; z < 18; ++z) {
    const auto boundary = static_cast<long double>(zone_boundaries[static_cast<std::size_t>(z)]);
    // The first double whose degrees lie on or above the boundary.
    const auto degrees = [](double d) { return static_cast<long double>(d) * 180.0L / pi_l; };
    double dec = static_cast<double>(boundary * pi_l / 180.0L);
    while (degrees(dec) >= boundary) dec = std::nextafter(dec, -2.0);
    while (degrees(dec) < boundary) dec = std::nextafter(dec, 2.0);
    EXPECT_EQ(area_of(0.0, dec).zone, z + 1) << "boundary " << z;
    EXPECT_EQ(area_of(0.0, std::nextafter(dec, -2.0)).zone, z) << "boundary " << z;
  }
}

TEST(AreaOf, CoversEveryCellOfEveryZoneExactlyAsNamed) {
  std::set<std::string> produced;
  for (int z = 1; z <= 18; ++z) {
    const long double low = zone_boundaries[static_cast<std::size_t>(z - 1)];
    const long double high = zone_boundaries[static_cast<std::size_t>(z)];
    const double dec = static_cast<double>((low + high) / 2.0L * pi_l / 180.0L);
    const int n = cells_per_zone[static_cast<std::size_t>(z - 1)];
    for (int c = 1; c <= n; ++c) {
      const double ra = static_cast<double>((c - 0.5L) * two_pi_l / n);
      const area_cell area = area_of(ra, dec);
      EXPECT_EQ(area.zone, z);
      EXPECT_EQ(area.cell, c);
      produced.insert(area_file_name(ra, dec));
    }
    EXPECT_EQ(area_of(two_pi_d, dec).cell, n) << "zone " << z;
  }
  EXPECT_EQ(produced, std::set<std::string>(area_names.begin(), area_names.end()));
}

TEST(AreaOf, TruncatesTheTurnsAtEveryCellBoundary) {
  // Right ascensions at, just below and just above every cell boundary of
  // every zone: the cell is Trunc(cells * ra / 2pi) + 1.
  for (int z = 1; z <= 18; ++z) {
    const double dec = static_cast<double>(
        (zone_boundaries[static_cast<std::size_t>(z - 1)] + 0.5L) * pi_l / 180.0L);
    const int n = cells_per_zone[static_cast<std::size_t>(z - 1)];
    for (int c = 0; c < n; ++c) {
      const double edge = static_cast<double>(c * two_pi_l / n);
      for (const double ra : {std::nextafter(edge, 0.0), edge, std::nextafter(edge, 7.0)}) {
        if (ra < 0.0) continue;
        const long double turns = static_cast<long double>(n) * ra / two_pi_l;
        EXPECT_EQ(area_of(ra, dec).cell, static_cast<int>(static_cast<std::int64_t>(turns)) + 1)
            << "zone " << z << " ra " << ra;
      }
    }
  }
}

// The plain single-turn loop; normalize_angle must match it bit for bit
// wherever the loop is practical.
double reference_normalize(double x) {
  while (x < 0.0) x = static_cast<double>(static_cast<long double>(x) + two_pi_l);
  while (static_cast<long double>(x) > two_pi_l) {
    x = static_cast<double>(static_cast<long double>(x) - two_pi_l);
  }
  return x;
}

TEST(NormalizeAngle, MatchesTheDesignedValues) {
  const struct {
    const char* name;
    double x;
    double expected;
  } cases[] = {
      {"minus a quarter turn", -half_pi_d, 4.71238898038469},
      {"seven", 7.0, 0.7168146928204135},
      {"thirteen", 13.0, 0.4336293856408273},
      {"minus thirteen", -13.0, 5.84955592153876},
      {"largest double below 2pi", two_pi_d, two_pi_d},
      {"first double above 2pi", std::nextafter(two_pi_d, 7.0), 6.431487287184012e-16},
      {"minus a millionth", -1e-6, 6.283184307179586},
      {"too small to change 2pi", -1e-20, two_pi_d},
      {"zero", 0.0, 0.0},
      {"infinite", inf, 0.0},
      {"minus infinite", -inf, 0.0},
      {"not a number", nan_d, 0.0},
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_angle(c.x), c.expected) << c.name;
}

TEST(NormalizeAngle, MatchesTheSingleTurnLoopBitForBit) {
  // A geometric sweep over both signs, a few values up to just under 2^20
  // turns, and the values just around whole turns, where the loop's
  // rounding matters most.
  std::vector<double> values;
  for (double magnitude = 1e-12; magnitude < 2e5; magnitude *= 1.0137) values.push_back(magnitude);
  for (const double magnitude : {1e6, 3.3e6, 6.5e6, 6.588e6}) values.push_back(magnitude);
  for (const double magnitude : values) {
    for (const double x : {magnitude, -magnitude}) {
      ASSERT_EQ(normalize_angle(x), reference_normalize(x)) << x;
    }
  }
  for (int turns = -40; turns <= 40; ++turns) {
    double x = static_cast<double>(turns * two_pi_l);
    for (int step = 0; step < 5; ++step) x = std::nextafter(x, -1e9);
    for (int step = 0; step < 10; ++step, x = std::nextafter(x, 1e9)) {
      ASSERT_EQ(normalize_angle(x), reference_normalize(x)) << x;
    }
  }
}

TEST(NormalizeAngle, BringsHugeValuesIntoRangePromptly) {
  for (const double x : {1e300, -1e300, 1e20, -1e20, 7e16, -7e16, 4e7, -4e7,
                         std::numeric_limits<double>::max(), -std::numeric_limits<double>::max()}) {
    const double a = normalize_angle(x);
    EXPECT_GE(a, 0.0) << x;
    EXPECT_LE(static_cast<long double>(a), two_pi_l) << x;
  }
}

}  // namespace
}  // namespace star290
