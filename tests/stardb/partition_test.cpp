#include "stardb/partition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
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

// The areas as designed, every comparison in extended precision; area_of
// must choose the very same zone and cell for every pair of doubles.
area_cell reference_area(double ra, double dec) {
  if (std::isnan(dec)) return {1, 1};
  if (static_cast<long double>(dec) > half_pi_l) dec = half_pi_d;
  if (static_cast<long double>(dec) < -half_pi_l) dec = -half_pi_d;
  const long double degrees = static_cast<long double>(dec) * 180.0L / pi_l;
  int zone = 1;
  while (zone < 18 && !(degrees < static_cast<long double>(zone_boundaries[zone]))) ++zone;
  if (static_cast<long double>(ra) >= two_pi_l) ra = 0.0;
  if (ra < 0.0 || std::isnan(ra)) ra = 0.0;
  const long double turns =
      static_cast<long double>(cells_per_zone[static_cast<std::size_t>(zone - 1)]) *
      static_cast<long double>(ra) / two_pi_l;
  return {zone, static_cast<int>(static_cast<std::int64_t>(turns)) + 1};
}

// x and the `count` doubles on either side of it.
std::vector<double> around(double x, int count) {
  std::vector<double> xs = {x};
  double up = x, down = x;
  for (int i = 0; i < count; ++i) {
    up = std::nextafter(up, inf);
    down = std::nextafter(down, -inf);
    xs.push_back(up);
    xs.push_back(down);
  }
  return xs;
}

void expect_reference_areas(const std::vector<double>& ras, const std::vector<double>& decs,
                            const char* what) {
  int wrong = 0;
  for (const double dec : decs) {
    for (const double ra : ras) {
      const area_cell area = area_of(ra, dec);
      const area_cell expected = reference_area(ra, dec);
      if ((area.zone != expected.zone || area.cell != expected.cell) && ++wrong <= 10) {
        ADD_FAILURE() << what << std::hexfloat << ": ra " << ra << " dec " << dec << " gives "
                      << area.zone << "/" << area.cell << " instead of " << expected.zone << "/"
                      << expected.cell;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << what;
}

TEST(AreaOf, ChoosesTheAreasOfTheExtendedComparisonsBitForBit) {
  // Declinations: the doubles around each zone boundary's crossing in
  // degrees, around the poles, zero and the +-2 radians beyond which all is
  // polar, on a 1/64 radian grid, and the values that are no position.
  std::vector<double> decs;
  const auto add = [](std::vector<double>& to, const std::vector<double>& xs) {
    to.insert(to.end(), xs.begin(), xs.end());
  };
  for (int z = 1; z < 18; ++z) {
    const auto boundary = static_cast<long double>(zone_boundaries[static_cast<std::size_t>(z)]);
    add(decs, around(static_cast<double>(boundary * pi_l / 180.0L), 40));
  }
  for (const double x : {0.0, -0.0, half_pi_d, -half_pi_d, 2.0, -2.0}) add(decs, around(x, 12));
  for (int i = -128; i <= 128; ++i) add(decs, around(i / 64.0, 2));
  add(decs, {1e300, -1e300, inf, -inf, nan_d});
  expect_reference_areas({0.0, 1.0, 3.0, 6.0}, decs, "declinations");

  // Right ascensions around every cell edge of every zone, around 0 and
  // 2pi, and beyond; each zone at its middle and at both its ends.
  std::vector<double> ras;
  for (const int n : std::set<int>(cells_per_zone.begin(), cells_per_zone.end())) {
    for (int c = 0; c <= n; ++c) add(ras, around(static_cast<double>(c * two_pi_l / n), 6));
  }
  add(ras, {-1.0, -1e-300, 7.0, 1e300, inf, -inf, nan_d});
  std::vector<double> zone_decs;
  for (int z = 1; z <= 18; ++z) {
    const long double low = zone_boundaries[static_cast<std::size_t>(z - 1)];
    const long double high = zone_boundaries[static_cast<std::size_t>(z)];
    for (const long double at : {low + 1e-9L, (low + high) / 2, high - 1e-9L})
      zone_decs.push_back(static_cast<double>(at * pi_l / 180.0L));
  }
  expect_reference_areas(ras, zone_decs, "right ascensions");

  // A million positions over the sky, a few of them beyond a pole or a turn.
  std::mt19937_64 random(290);
  std::uniform_real_distribution<double> sine(-1.0, 1.0);
  std::uniform_real_distribution<double> turn(-0.01, 6.3);
  std::uniform_real_distribution<double> wide(-2.5, 2.5);
  int wrong = 0;
  for (int i = 0; i < 1000000; ++i) {
    const double ra = turn(random);
    const double dec = i % 16 == 0 ? wide(random) : std::asin(sine(random));
    const area_cell area = area_of(ra, dec);
    const area_cell expected = reference_area(ra, dec);
    if ((area.zone != expected.zone || area.cell != expected.cell) && ++wrong <= 10) {
      ADD_FAILURE() << std::hexfloat << "ra " << ra << " dec " << dec;
    }
  }
  EXPECT_EQ(wrong, 0);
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
