// The partition of the sky into 18 declination zones and 290 cells of equal
// area, and the mapping of a position to its area name.
//
// All arithmetic is 80-bit extended precision; results are bit-exact.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace star290 {

// Extended-precision constants nearest to their real values.
inline constexpr long double pi_l = 3.14159265358979323846264338327950288L;
inline constexpr long double half_pi_l = 1.57079632679489661923132169163975144L;
inline constexpr long double two_pi_l = 6.28318530717958647692528676655900577L;
// The largest doubles below pi/2 and 2pi: the next double lies above each
// extended constant, so for a double x, x >= two_pi_l holds exactly when
// x > two_pi_d, and likewise for half_pi_l.
inline constexpr double half_pi_d = 0x1.921fb54442d18p+0;
inline constexpr double two_pi_d = 0x1.921fb54442d18p+2;
static_assert(static_cast<long double>(half_pi_d) < half_pi_l &&
              static_cast<long double>(0x1.921fb54442d19p+0) > half_pi_l);
static_assert(static_cast<long double>(two_pi_d) < two_pi_l &&
              static_cast<long double>(0x1.921fb54442d19p+2) > two_pi_l);

// Entry z (1..18) is the upper declination boundary of zone z in degrees;
// entry 0 (-90) is the lower boundary of zone 1 and is never consulted.
extern const std::array<double, 19> zone_boundaries;

// Cell counts of zones 1..18 (index 0 is zone 1); they add up to 290.
extern const std::array<std::int32_t, 18> cells_per_zone;

// The area name ("0808.290") of a position in radians. The declination is
// limited to the poles; a right ascension outside [0, 2pi) counts as 0 and
// lands in cell 01. Any pair of finite doubles is accepted.
std::string area_file_name(double ra, double dec);

// Zone (1..18) and cell (1..n) of a position, as area_file_name chooses them.
struct area_cell {
  int zone = 0;
  int cell = 0;
};
area_cell area_of(double ra, double dec);

// Moves an angle into [0, 2pi] by whole turns, each step rounded to double,
// exactly as single-turn steps would; huge values are reduced without an
// endless loop. A value that is not finite gives 0.
double normalize_angle(double x);

// Index into area_names of the area that area_file_name names.
std::uint16_t area_index(double ra, double dec);

}  // namespace star290
