#include "numbers/extended_cosine.h"

#include <gtest/gtest.h>
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace star290 {
namespace {

// cos x rounded to nearest in a 64-bit significand: the reference.
long double reference_cos(double x) {
  mpfr_t v;
  mpfr_init2(v, 64);
  mpfr_set_d(v, x, MPFR_RNDN);  // exact
  mpfr_cos(v, v, MPFR_RNDN);
  const long double r = mpfr_get_ld(v, MPFR_RNDN);  // exact
  mpfr_clear(v);
  return r;
}

constexpr double half_pi = 1.5707963267948966;  // pi/2 rounded to double, a pole

// Declinations as the readers carry them: mostly within the poles, some
// carried a little past them, and the rest of the range the fast path claims.
std::vector<double> sample_declinations(std::size_t count) {
  std::mt19937_64 random(290);
  std::uniform_real_distribution<double> sphere(-1.0, 1.0);
  std::uniform_real_distribution<double> wide(-4.0, 4.0);
  std::uniform_real_distribution<double> past_pole(half_pi - 1e-3, half_pi + 1e-3);
  std::vector<double> xs;
  xs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    switch (i % 8) {
      case 6:
        xs.push_back(wide(random));
        break;
      case 7:
        xs.push_back((i & 8 ? -1 : 1) * past_pole(random));
        break;
      default:
        xs.push_back(std::asin(sphere(random)));  // uniform on the sky
    }
  }
  return xs;
}

TEST(ExtendedCos, IsCorrectlyRoundedOnAMillionDeclinations) {
  int wrong = 0;
  for (const double x : sample_declinations(1000000)) {
    if (extended_cos(x) != reference_cos(x) && ++wrong <= 10) {
      ADD_FAILURE() << std::hexfloat << "x = " << x << ": " << extended_cos(x) << " instead of "
                    << reference_cos(x);
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(ExtendedCos, IsCorrectlyRoundedAtTheEdges) {
  const double tiny = 0x1p-32;
  const double xs[] = {
      0.0,
      -0.0,
      std::numeric_limits<double>::denorm_min(),
      -std::numeric_limits<double>::denorm_min(),
      std::numeric_limits<double>::min(),
      1e-300,
      std::nextafter(tiny, 0.0),
      tiny,
      std::nextafter(tiny, 1.0),
      -std::nextafter(tiny, 1.0),
      0x1.6a09e667f3bcdp-32,  // cos near 1 - 2^-64, the long double below 1
      0x1p-31,
      1e-5,
      0.7853981633974483,  // pi/4, the switch to the sine
      std::nextafter(0.7853981633974483, 1.0),
      half_pi,
      -half_pi,
      std::nextafter(half_pi, 0.0),
      std::nextafter(half_pi, 2.0),
      -std::nextafter(half_pi, 2.0),
      half_pi + 1e-9,
      2.356194490192345,
      3.141592653589793,
      -3.141592653589793,
      std::nextafter(4.0, 0.0),
      4.0,
      -4.0,
  };
  for (const double x : xs) {
    EXPECT_EQ(extended_cos(x), reference_cos(x)) << std::hexfloat << "x = " << x;
  }
}

TEST(ExtendedCos, EachGivesTheValuesOfOneCallEach) {
  // Every path: the integer one, near zero, beyond four, the fast one and
  // the values that are no number.
  std::vector<double> xs = sample_declinations(5000);
  for (const double x :
       {0.0, 1e-300, 0x1p-9, 1.57, 3.0, -3.5, 17.45, 1e22, std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()})
    xs.push_back(x);
  std::vector<long double> each(xs.size());
  extended_cos_each(xs.data(), each.data(), xs.size());
  for (std::size_t i = 0; i < xs.size(); ++i) {
    const long double one = extended_cos(xs[i]);
    if (std::isnan(one)) {
      EXPECT_TRUE(std::isnan(each[i])) << xs[i];
    } else {
      EXPECT_EQ(each[i], one) << std::hexfloat << xs[i];
    }
  }
}

TEST(ExtendedCos, LeavesArgumentsBeyondFourToTheCLibrary) {
  const double xs[] = {std::nextafter(4.0, 5.0), -17.45, 1e22, 1e308};
  for (const double x : xs) {
    EXPECT_EQ(extended_cos(x), std::cos(static_cast<long double>(x))) << x;
  }
  EXPECT_TRUE(std::isnan(extended_cos(std::numeric_limits<double>::infinity())));
  EXPECT_TRUE(std::isnan(extended_cos(std::numeric_limits<double>::quiet_NaN())));
}

// The slow path decides only the few arguments the fast one leaves, so it is
// checked on its own over a sample of its whole range.
TEST(ExtendedCos, SlowPathIsCorrectlyRounded) {
  std::mt19937_64 random(15);
  std::uniform_real_distribution<double> wide(-4.0, 4.0);
  std::uniform_int_distribution<int> exponent(-32, 1);
  int wrong = 0;
  for (int i = 0; i < 20000; ++i) {
    const double x = i % 2 ? wide(random) : std::ldexp(wide(random) / 4, exponent(random));
    if (std::fabs(x) < 0x1p-32) continue;
    if (detail::extended_cos_slow(x) != reference_cos(x) && ++wrong <= 10) {
      ADD_FAILURE() << std::hexfloat << "x = " << x;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Arguments of the integer path: spread over its range, and at and around
// its ends, the table points j/256 and the halfway points between them.
std::vector<double> integer_path_arguments(std::size_t count) {
  std::mt19937_64 random(128);
  std::uniform_real_distribution<double> range(detail::integer_low, detail::integer_high);
  std::uniform_int_distribution<int> point(2, 800);
  std::uniform_int_distribution<int> nudge(-3, 3);
  std::vector<double> xs = {detail::integer_low, std::nextafter(detail::integer_low, 1.0),
                            detail::integer_high, std::nextafter(detail::integer_high, 0.0)};
  while (xs.size() < count) {
    if (xs.size() % 2 == 0) {
      xs.push_back(range(random));
      continue;
    }
    double x = point(random) / 512.0;
    for (int n = nudge(random); n != 0; n += n > 0 ? -1 : 1) x = std::nextafter(x, n > 0 ? 2 : 0);
    if (x >= detail::integer_low && x <= detail::integer_high) xs.push_back(x);
  }
  return xs;
}

TEST(ExtendedCos, IntegerPathStaysWithinHalfItsErrorBound) {
  mpfr_t exact, approx;
  mpfr_init2(exact, 320);
  mpfr_init2(approx, 320);
  double worst = 0.0;
  for (const double x : integer_path_arguments(200000)) {
    mpfr_set_d(exact, x, MPFR_RNDN);
    mpfr_cos(exact, exact, MPFR_RNDN);
    mpfr_mul_2ui(exact, exact, 128, MPFR_RNDN);
    const unsigned __int128 r = detail::integer_cos_fixed(x);
    mpfr_set_ui(approx, static_cast<unsigned long>(r >> 64), MPFR_RNDN);
    mpfr_mul_2ui(approx, approx, 64, MPFR_RNDN);
    mpfr_add_ui(approx, approx, static_cast<unsigned long>(r), MPFR_RNDN);
    mpfr_sub(approx, approx, exact, MPFR_RNDN);
    const double error = std::fabs(mpfr_get_d(approx, MPFR_RNDN));
    worst = std::max(worst, error);
    if (error > static_cast<double>(detail::integer_cos_error) / 2) {
      ADD_FAILURE() << std::hexfloat << "x = " << x << ": off by " << error;
      break;
    }
  }
  mpfr_clear(exact);
  mpfr_clear(approx);
  RecordProperty("worst_error_units", std::to_string(worst));
}

TEST(ExtendedCos, IntegerPathLeavesOnlyTheHardCases) {
  int declined = 0;
  int wrong = 0;
  for (const double x : integer_path_arguments(100000)) {
    long double r;
    if (!detail::extended_cos_integer(x, r)) {
      ++declined;
    } else if (r != reference_cos(x) && ++wrong <= 10) {
      ADD_FAILURE() << std::hexfloat << "x = " << x;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_LT(declined, 10);
  long double r;
  for (const double x : {std::nextafter(detail::integer_low, 0.0), -0x1p-9, 1.5626, -2.0})
    EXPECT_FALSE(detail::extended_cos_integer(x, r)) << x;
}

TEST(ExtendedCos, FastPathLeavesOnlyTheHardCases) {
  // Near a rounding boundary the fast path must give up, not guess; it may
  // give up now and then elsewhere, but rarely.
  int declined = 0;
  int wrong = 0;
  for (const double x : sample_declinations(100000)) {
    long double r;
    if (!detail::extended_cos_fast(x, r)) {
      ++declined;
    } else if (r != reference_cos(x)) {
      ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_LT(declined, 100);
}

}  // namespace
}  // namespace star290
