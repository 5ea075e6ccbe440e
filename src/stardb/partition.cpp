#include "stardb/partition.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <numbers>

#include "numbers/extended_precision.h"

namespace star290 {

// Sine of the upper boundary of zone z is -1 + 2U/289, U the cells of zones
// 1..z with each polar cap counted as one half; degrees to eight decimals.
constinit const std::array<double, 19> zone_boundaries = {
    -90.0,        -85.23224404, -75.66348756, -65.99286637, -56.14497387,
    -46.03163067, -35.54307745, -24.53348115, -12.79440589, 0.0,
    12.79440589,  24.53348115,  35.54307745,  46.03163067,  56.14497387,
    65.99286637,  75.66348756,  85.23224404,  90.0};

namespace {

constexpr std::array<std::int32_t, 18> zone_cells = {1,  4,  8,  12, 16, 20, 24, 28, 32,
                                                     32, 28, 24, 20, 16, 12, 8,  4,  1};

}  // namespace

constinit const std::array<std::int32_t, 18> cells_per_zone = zone_cells;

namespace {

std::string two_digits(int n) {
  return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// ---- The areas as defined, in extended precision.

// The zone of a declination, limited to the poles (to the double below each,
// so a limited declination never reaches the pole in the comparison): the
// boundaries are compared in degrees.
[[gnu::noinline]] int zone_by_degrees(double dec) {
  if (static_cast<long double>(dec) > half_pi_l) dec = half_pi_d;
  if (static_cast<long double>(dec) < -half_pi_l) dec = -half_pi_d;
  const long double degrees = static_cast<long double>(dec) * 180.0L / pi_l;
  int zone = 1;
  while (zone < 18 && !(degrees < static_cast<long double>(zone_boundaries[zone]))) ++zone;
  return zone;
}

// The cell of a right ascension in a zone of `cells` cells: one more than the
// whole turns of cells * ra.
[[gnu::noinline]] int cell_by_turns(std::int32_t cells, double ra) {
  // Outside [0, 2pi) counts as 0; so does a right ascension that is not a
  // number, for the same reason as a declination that is none.
  if (static_cast<long double>(ra) >= two_pi_l) ra = 0.0;
  if (ra < 0.0 || std::isnan(ra)) ra = 0.0;
  const long double turns =
      static_cast<long double>(cells) * static_cast<long double>(ra) / two_pi_l;
  // Truncated (turns >= 0) without switching the x87 rounding mode.
  const std::int64_t nearest = nearest_int64(turns);
  const std::int64_t whole = static_cast<long double>(nearest) > turns ? nearest - 1 : nearest;
  return static_cast<int>(whole) + 1;
}

// ---- The same areas told by comparisons of doubles.
//
// Each definition is a chain of products and quotients by positive constants,
// each rounded, and a truncation: none of them decreases as its argument
// grows, so a zone or a cell is an interval of doubles. The tables hold where
// each interval starts, found from the definitions themselves once. A guess
// from a coarse grid is checked against both ends of its interval, and a
// guess that fails the check gives way to the definition.

// Finite doubles in their order, as integers; -0 and +0 are both 0.
std::int64_t order_key(double x) {
  const auto bits = std::bit_cast<std::int64_t>(x);
  return bits < 0 ? -(bits & std::numeric_limits<std::int64_t>::max()) : bits;
}

double from_order_key(std::int64_t key) {
  return key < 0 ? -std::bit_cast<double>(-key) : std::bit_cast<double>(key);
}

// The first double above `low`, up to `high`, at which `reached` holds; it
// must fail at low, hold at high and, once it holds, hold for every greater
// double.
template <typename Predicate>
double first_reaching(double low, double high, Predicate reached) {
  std::int64_t below = order_key(low);
  std::int64_t at = order_key(high);
  // The gap between keys of opposite signs may exceed the signed range.
  for (std::uint64_t gap;
       (gap = static_cast<std::uint64_t>(at) - static_cast<std::uint64_t>(below)) > 1;) {
    const std::int64_t middle = below + static_cast<std::int64_t>(gap / 2);
    (reached(from_order_key(middle)) ? at : below) = middle;
  }
  return from_order_key(at);
}

constexpr double infinity = std::numeric_limits<double>::infinity();
// Declinations are looked up limited to [-2, 2], where both polar zones
// already reach past their poles, on a grid of 1/16 radian: no step is as
// wide as the narrowest zone, so a step holds at most one zone boundary.
constexpr double grid_limit = 2.0;
constexpr double grid_steps = 16.0;
constexpr std::size_t grid_size = 65;
constexpr std::size_t most_cells = 32;

struct partition_tables {
  // zone_start[z]: the first declination of zone z; -inf for zone 1, and
  // +inf as the start of the zones 19 and 20 that no declination reaches.
  std::array<double, 21> zone_start{};
  // The zone of each grid point -2 + i/16.
  std::array<std::uint8_t, grid_size> zone_guess{};
  // cell_start[z - 1][c]: the first right ascension of cell c of zone z;
  // -inf for cell 1 and a cell 0 before it, +inf from the first cell that no
  // right ascension below 2pi reaches.
  std::array<std::array<double, most_cells + 4>, 18> cell_start{};
  // The cells per radian of each zone, for a first guess of the cell.
  std::array<double, 18> cells_per_radian{};
};

[[gnu::noinline]] partition_tables make_partition_tables() {
  // The definitions need every extended bit, whichever thread comes first.
  const extended_precision_scope precision;
  partition_tables t;
  t.zone_start[1] = -infinity;
  t.zone_start[19] = t.zone_start[20] = infinity;
  for (int z = 2; z <= 18; ++z) {
    t.zone_start[static_cast<std::size_t>(z)] = first_reaching(
        -grid_limit, grid_limit, [z](double dec) { return zone_by_degrees(dec) >= z; });
  }
  for (std::size_t i = 0; i < grid_size; ++i) {
    t.zone_guess[i] = static_cast<std::uint8_t>(
        zone_by_degrees(-grid_limit + static_cast<double>(i) / grid_steps));
  }
  for (std::size_t z = 0; z < zone_cells.size(); ++z) {
    const std::int32_t cells = zone_cells[z];
    std::array<double, most_cells + 4>& start = t.cell_start[z];
    start.fill(infinity);
    start[0] = start[1] = -infinity;
    for (std::int32_t c = 2; c <= cells + 1 && cell_by_turns(cells, two_pi_d) >= c; ++c) {
      start[static_cast<std::size_t>(c)] = first_reaching(
          0.0, two_pi_d, [cells, c](double ra) { return cell_by_turns(cells, ra) >= c; });
    }
    t.cells_per_radian[z] = static_cast<double>(cells) / (2.0 * std::numbers::pi);
  }
  return t;
}

const partition_tables& tables() {
  static const partition_tables t = make_partition_tables();
  return t;
}

constexpr std::array<int, 19> first_of_zone = [] {
  std::array<int, 19> first{};
  for (std::size_t z = 0; z < zone_cells.size(); ++z) first[z + 1] = first[z] + zone_cells[z];
  return first;
}();

}  // namespace

area_cell area_of(double ra, double dec) {
  // A declination that is not a number cannot come from a catalogue line or
  // record; it is filed in the south polar cap rather than given no area.
  if (std::isnan(dec)) return {1, 1};
  const partition_tables& t = tables();

  // The guess and the starts of its zone, the next and the one after are
  // looked up at once; the declination lies in one of the first two, or the
  // guess gives way.
  const double d = std::clamp(dec, -grid_limit, grid_limit);
  const auto guess = static_cast<std::size_t>(
      t.zone_guess[static_cast<std::size_t>(static_cast<int>((d + grid_limit) * grid_steps))]);
  const double* zone_from = &t.zone_start[guess];
  auto zone = guess + (d >= zone_from[1] ? 1 : 0);
  // The sum rounded may land a declination just below a grid point on it.
  if (!(d >= zone_from[0] && d < zone_from[2])) [[unlikely]] {
    zone = static_cast<std::size_t>(zone_by_degrees(dec));
  }

  // Outside [0, 2pi) counts as 0, and so does a right ascension that is not
  // a number.
  if (!(ra >= 0.0 && ra <= two_pi_d)) ra = 0.0;
  // The product of doubles is within a cell of the right one: the starts of
  // the cells before, at and after it and of the one beyond are looked up at
  // once, then the right one counted.
  const auto near = static_cast<std::size_t>(static_cast<int>(ra * t.cells_per_radian[zone - 1]));
  const double* cell_from = &t.cell_start[zone - 1][near];
  const std::size_t k = near + (ra >= cell_from[1] ? 1 : 0) + (ra >= cell_from[2] ? 1 : 0) - 1;
  if (!(ra >= cell_from[0] && ra < cell_from[3])) [[unlikely]] {
    return {static_cast<int>(zone), cell_by_turns(zone_cells[zone - 1], ra)};
  }
  return {static_cast<int>(zone), static_cast<int>(k) + 1};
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
  // Already in range, as nearly every right ascension is: no step would
  // change it (-0 included, which no step reaches either).
  if (x >= 0.0 && x <= two_pi_d) [[likely]]
    return x;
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
  const area_cell cell = area_of(ra, dec);
  return static_cast<std::uint16_t>(first_of_zone[static_cast<std::size_t>(cell.zone - 1)] +
                                    cell.cell - 1);
}

}  // namespace star290
