#include "stardb/partition.h"

#include <array>
#include <cmath>

#include "numbers/extended_precision.h"

namespace star290 {

// Sine of the upper boundary of zone z is -1 + 2U/289, U the cells of zones
// 1..z with each polar cap counted as one half; degrees to eight decimals.
constinit const std::array<double, 19> zone_boundaries = {
    -90.0,        -85.23224404, -75.66348756, -65.99286637, -56.14497387,
    -46.03163067, -35.54307745, -24.53348115, -12.79440589, 0.0,
    12.79440589,  24.53348115,  35.54307745,  46.03163067,  56.14497387,
    65.99286637,  75.66348756,  85.23224404,  90.0};

constinit const std::array<std::int32_t, 18> cells_per_zone = {1,  4,  8,  12, 16, 20, 24, 28, 32,
                                                               32, 28, 24, 20, 16, 12, 8,  4,  1};

namespace {

// Both below their extended counterparts, so a limited declination never
// reaches the pole in the comparison that follows.
constexpr double half_pi_d = 1.5707963267948966;

std::string two_digits(int n) {
  return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

area_cell area_of(double ra, double dec) {
  // A declination that is not a number cannot come from a catalogue line or
  // record; it is filed in the south polar cap rather than given no area.
  if (std::isnan(dec)) return {1, 1};

  if (static_cast<long double>(dec) > half_pi_l) dec = half_pi_d;
  if (static_cast<long double>(dec) < -half_pi_l) dec = -half_pi_d;
  const long double degrees = static_cast<long double>(dec) * 180.0L / pi_l;
  int zone = 1;
  while (zone < 18 && !(degrees < static_cast<long double>(zone_boundaries[zone]))) ++zone;

  // Outside [0, 2pi) counts as 0; so does a right ascension that is not a
  // number, for the same reason as above.
  if (static_cast<long double>(ra) >= two_pi_l) ra = 0.0;
  if (ra < 0.0 || std::isnan(ra)) ra = 0.0;
  const std::int32_t cells = cells_per_zone[static_cast<std::size_t>(zone - 1)];
  const long double turns =
      static_cast<long double>(cells) * static_cast<long double>(ra) / two_pi_l;
  // Truncated (turns >= 0) without switching the x87 rounding mode.
  const std::int64_t nearest = nearest_int64(turns);
  const std::int64_t whole = static_cast<long double>(nearest) > turns ? nearest - 1 : nearest;
  return {zone, static_cast<int>(whole) + 1};
}

std::string area_file_name(double ra, double dec) {
  const area_cell area = area_of(ra, dec);
  return two_digits(area.zone) + two_digits(area.cell) + ".290";
}

namespace {

// Beyond this many turns the single-turn loop would take too long (and from
// about 7e16 radians on a step no longer changes the value at all).
constexpr long double loop_limit = two_pi_l * 1048576.0L;

}  // namespace

double normalize_angle(double x) {
  if (!std::isfinite(x)) return 0.0;
  if (std::fabs(static_cast<long double>(x)) > loop_limit) {
    // fmodl is exact: the remainder lies within one turn of the range.
    x = static_cast<double>(std::fmod(static_cast<long double>(x), two_pi_l));
  }
  while (x < 0.0) x = static_cast<double>(static_cast<long double>(x) + two_pi_l);
  while (static_cast<long double>(x) > two_pi_l) {
    x = static_cast<double>(static_cast<long double>(x) - two_pi_l);
  }
  return x;
}

std::uint16_t area_index(double ra, double dec) {
  static const std::array<int, 19> first_of_zone = [] {
    std::array<int, 19> first{};
    for (std::size_t z = 0; z < cells_per_zone.size(); ++z)
      first[z + 1] = first[z] + cells_per_zone[z];
    return first;
  }();
  const area_cell cell = area_of(ra, dec);
  return static_cast<std::uint16_t>(first_of_zone[static_cast<std::size_t>(cell.zone - 1)] +
                                    cell.cell - 1);
}

}  // namespace star290
