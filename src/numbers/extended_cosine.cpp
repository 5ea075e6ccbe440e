#include "numbers/extended_cosine.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

namespace star290 {
namespace {

// ---- Binary fixed point, unsigned: 32-bit limbs, least significant first,
// 8 integer bits and 32 * limbs - 8 fraction bits.

struct fixed {
  explicit fixed(int limb_count) : w(static_cast<std::size_t>(limb_count), 0) {}
  std::vector<std::uint32_t> w;
  int fraction_bits() const { return 32 * static_cast<int>(w.size()) - 8; }
};

bool is_zero(const fixed& a) {
  for (const std::uint32_t v : a.w)
    if (v != 0) return false;
  return true;
}

bool less(const fixed& a, const fixed& b) {
  for (std::size_t i = a.w.size(); i-- > 0;)
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i];
  return false;
}

void add_to(fixed& a, const fixed& b) {
  std::uint64_t carry = 0;
  for (std::size_t i = 0; i < a.w.size(); ++i) {
    carry += std::uint64_t{a.w[i]} + b.w[i];
    a.w[i] = static_cast<std::uint32_t>(carry);
    carry >>= 32;
  }
}

// a -= b; needs a >= b.
void subtract_from(fixed& a, const fixed& b) {
  std::uint64_t borrow = 0;
  for (std::size_t i = 0; i < a.w.size(); ++i) {
    const std::uint64_t d = std::uint64_t{a.w[i]} - b.w[i] - borrow;
    a.w[i] = static_cast<std::uint32_t>(d);
    borrow = (d >> 63) & 1;
  }
}

// a + units (units >= 0) or a - units (needs a >= units), in last places.
fixed offset(const fixed& a, std::uint32_t units, bool up) {
  fixed u(static_cast<int>(a.w.size()));
  u.w[0] = units;
  fixed r = a;
  if (up) {
    add_to(r, u);
  } else {
    subtract_from(r, u);
  }
  return r;
}

bool bit(const fixed& a, int i) {
  if (i < 0) return false;
  return (a.w[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1;
}

// Index of the highest set bit; -1 for zero.
int top_bit(const fixed& a) {
  for (std::size_t i = a.w.size(); i-- > 0;) {
    if (a.w[i] != 0) return 32 * static_cast<int>(i) + std::bit_width(a.w[i]) - 1;
  }
  return -1;
}

// The count bits (<= 64) ending at bit `high` (inclusive), as an integer;
// bits below 0 read as 0.
std::uint64_t bits_down_from(const fixed& a, int high, int count) {
  std::uint64_t v = 0;
  for (int i = high; i > high - count; --i) v = (v << 1) | (bit(a, i) ? 1 : 0);
  return v;
}

void clear_bits_down_from(fixed& a, int high, int count) {
  for (int i = high; i > high - count && i >= 0; --i)
    a.w[static_cast<std::size_t>(i / 32)] &= ~(std::uint32_t{1} << (i % 32));
}

// The integer value * 2^shift as a fixed number (shift >= 0, fits).
fixed from_scaled_integer(std::uint64_t value, int shift, int limb_count) {
  fixed a(limb_count);
  for (int i = 0; i < 64; ++i) {
    if ((value >> i) & 1) {
      const int b = i + shift;
      a.w[static_cast<std::size_t>(b / 32)] |= std::uint32_t{1} << (b % 32);
    }
  }
  return a;
}

fixed one(int limb_count) {
  fixed a(limb_count);
  a.w.back() = std::uint32_t{1} << 24;
  return a;
}

// a * b, truncated to the last place.
fixed multiply(const fixed& a, const fixed& b) {
  const std::size_t n = a.w.size();
  std::vector<std::uint32_t> product(2 * n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint64_t carry = 0;
    for (std::size_t j = 0; j < n; ++j) {
      carry += std::uint64_t{a.w[i]} * b.w[j] + product[i + j];
      product[i + j] = static_cast<std::uint32_t>(carry);
      carry >>= 32;
    }
    product[i + n] = static_cast<std::uint32_t>(carry);
  }
  // Drop fraction_bits = 32 n - 8 bits: whole limbs then 24 bits.
  fixed r(static_cast<int>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t pair = (std::uint64_t{product[i + n]} << 32) | product[i + n - 1];
    r.w[i] = static_cast<std::uint32_t>(pair >> 24);
  }
  return r;
}

// a / d, truncated to the last place.
void divide(fixed& a, std::uint32_t d) {
  std::uint64_t rest = 0;
  for (std::size_t i = a.w.size(); i-- > 0;) {
    rest = (rest << 32) | a.w[i];
    a.w[i] = static_cast<std::uint32_t>(rest / d);
    rest %= d;
  }
}

// The top `count` bits of a (> 0) as a long double, truncated, removed from a.
long double take_top(fixed& a, int count) {
  const int high = top_bit(a);
  if (high < 0) return 0.0L;
  const std::uint64_t v = bits_down_from(a, high, count);
  clear_bits_down_from(a, high, count);
  return std::ldexp(static_cast<long double>(v), high - count + 1 - a.fraction_bits());
}

// a (> 0) rounded to the nearest long double, ties to even.
long double round_to_long_double(const fixed& a) {
  int high = top_bit(a);
  std::uint64_t significand = bits_down_from(a, high, 64);
  if (high >= 64 && bit(a, high - 64)) {
    bool sticky = false;
    for (int i = high - 65; i >= 0 && !sticky; --i) sticky = bit(a, i);
    if (sticky || (significand & 1)) {
      ++significand;
      if (significand == 0) {
        significand = std::uint64_t{1} << 63;
        ++high;
      }
    }
  }
  return std::ldexp(static_cast<long double>(significand), high - 63 - a.fraction_bits());
}

// The Taylor series of cos x (sine = false) or sin x (sine = true) for
// 0 <= x <= 4 given exactly, x * x exact too: |sum| with its sign, and a bound
// of the error in last places.
//
// Each term is the one before times x^2, truncated, then divided by n (n - 1),
// truncated: with x^2 <= 16 the error of a term stays below 5 last places. The
// series alternates with shrinking terms, so stopping at the first term that
// truncates to zero leaves a tail below 5 last places.
struct series_sum {
  fixed magnitude;
  bool negative;
  std::uint32_t error;
};

series_sum taylor(const fixed& x, bool sine) {
  const int limbs = static_cast<int>(x.w.size());
  const fixed x2 = multiply(x, x);
  fixed term = sine ? x : one(limbs);
  fixed plus = term;
  fixed minus(limbs);
  std::uint32_t n = sine ? 1 : 0;
  std::uint32_t count = 1;
  for (;;) {
    term = multiply(term, x2);
    n += 2;
    divide(term, n * (n - 1));
    if (is_zero(term)) break;
    if ((n / 2) % 2 == 1) {
      add_to(minus, term);
    } else {
      add_to(plus, term);
    }
    ++count;
  }
  series_sum s{plus, false, 8 * (count + 1)};
  if (less(plus, minus)) {
    s.magnitude = minus;
    subtract_from(s.magnitude, plus);
    s.negative = true;
  } else {
    subtract_from(s.magnitude, minus);
  }
  return s;
}

// atan(1/m) by its series, to a few last places.
fixed arctan_inverse(std::uint32_t m, int limbs) {
  fixed power = one(limbs);
  divide(power, m);
  fixed plus = power;
  fixed minus(limbs);
  for (std::uint32_t k = 3;; k += 2) {
    divide(power, m * m);
    fixed term = power;
    divide(term, k);
    if (is_zero(term)) break;
    if ((k / 2) % 2 == 1) {
      add_to(minus, term);
    } else {
      add_to(plus, term);
    }
  }
  subtract_from(plus, minus);
  return plus;
}

// ---- Pairs of long doubles.

void two_sum(long double a, long double b, long double& s, long double& e) {
  s = a + b;
  const long double bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

// Dekker: halves of 32 bits each, whose products are exact in 64 bits.
void split(long double a, long double& high, long double& low) {
  const long double c = 4294967297.0L * a;
  high = c - (c - a);
  low = a - high;
}

// a * b = p + e exactly, with a given by its halves.
void two_product(long double a, long double ah, long double al, long double b, long double& p,
                 long double& e) {
  p = a * b;
  long double bh, bl;
  split(b, bh, bl);
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

constexpr int table_steps = 256;  // table entries per radian
constexpr int table_size = 202;   // covers |r| <= pi/4 + 1/512
constexpr int working_limbs = 8;  // 248 fraction bits

struct cosine_tables {
  // pi/2 = p1 + p2 + p3 within 2^-186; k * p1 and k * p2 exact for k <= 3.
  long double p1, p2, p3;
  long double two_over_pi;
  std::array<long double, table_size> cos_hi, cos_lo, sin_hi, sin_lo;
  // Dekker's halves of cos_hi and sin_hi.
  std::array<long double, table_size> cos_hi_high, cos_hi_low, sin_hi_high, sin_hi_low;
};

cosine_tables make_tables() {
  cosine_tables t{};
  fixed half_pi = arctan_inverse(5, working_limbs);
  for (int i = 0; i < 3; ++i) add_to(half_pi, fixed(half_pi));  // times 8
  fixed a239 = arctan_inverse(239, working_limbs);
  add_to(a239, fixed(a239));
  subtract_from(half_pi, a239);
  t.p1 = take_top(half_pi, 60);
  t.p2 = take_top(half_pi, 62);
  t.p3 = take_top(half_pi, 64);
  t.two_over_pi = 1.0L / (t.p1 + t.p2);
  const int fraction = fixed(working_limbs).fraction_bits();
  for (int j = 0; j < table_size; ++j) {
    const fixed r0 =
        from_scaled_integer(static_cast<std::uint64_t>(j), fraction - 8, working_limbs);
    series_sum c = taylor(r0, false);
    series_sum s = taylor(r0, true);
    t.cos_hi[static_cast<std::size_t>(j)] = take_top(c.magnitude, 64);
    t.cos_lo[static_cast<std::size_t>(j)] = take_top(c.magnitude, 64);
    t.sin_hi[static_cast<std::size_t>(j)] = take_top(s.magnitude, 64);
    t.sin_lo[static_cast<std::size_t>(j)] = take_top(s.magnitude, 64);
    split(t.cos_hi[static_cast<std::size_t>(j)], t.cos_hi_high[static_cast<std::size_t>(j)],
          t.cos_hi_low[static_cast<std::size_t>(j)]);
    split(t.sin_hi[static_cast<std::size_t>(j)], t.sin_hi_high[static_cast<std::size_t>(j)],
          t.sin_hi_low[static_cast<std::size_t>(j)]);
  }
  return t;
}

const cosine_tables& tables() {
  static const cosine_tables t = make_tables();
  return t;
}

// The nearest integer to 0 <= v < 2^62, without a round trip through the x87
// control word that a conversion to int costs: adding 2^63 leaves it in the
// low bits of the significand.
std::uint64_t nearest_integer(long double v, long double& as_long_double) {
  const long double shifted = v + 0x1p63L;
  as_long_double = shifted - 0x1p63L;
  std::uint64_t significand;
  std::memcpy(&significand, &shifted, sizeof significand);
  return significand & ~(std::uint64_t{1} << 63);
}

constexpr long double tiny_argument = 0x1p-32L;  // below, cos x rounds to 1
constexpr long double fast_limit = 4.0L;

// ---- The integer path: 128-bit fixed point, 128 fraction bits.

using u128 = unsigned __int128;

// Table entries j/256 for j = 1..400 (400/256 = 1.5625).
constexpr int integer_last = 400;

std::uint64_t high_half(u128 v) { return static_cast<std::uint64_t>(v >> 64); }
std::uint64_t low_half(u128 v) { return static_cast<std::uint64_t>(v); }
std::uint64_t multiply_high(std::uint64_t a, std::uint64_t b) {
  return high_half(static_cast<u128>(a) * b);
}

// a (0 <= a < 1) times 2^128, rounded to nearest (halves up).
u128 to_fixed_128(const fixed& a) {
  const int f = a.fraction_bits();
  const u128 v =
      (static_cast<u128>(bits_down_from(a, f - 1, 64)) << 64) | bits_down_from(a, f - 65, 64);
  return v + (bit(a, f - 129) ? 1 : 0);
}

struct integer_tables {
  // cos and sin of j/256 times 2^128, within half a unit; entry 0 is unused.
  std::array<u128, integer_last + 1> cos_j, sin_j;
};

// Out of line: the accessor below stays a test of the guard where it is inlined.
[[gnu::noinline]] integer_tables make_integer_tables() {
  integer_tables t{};
  const int fraction = fixed(working_limbs).fraction_bits();
  for (int j = 1; j <= integer_last; ++j) {
    const fixed r0 =
        from_scaled_integer(static_cast<std::uint64_t>(j), fraction - 8, working_limbs);
    t.cos_j[static_cast<std::size_t>(j)] = to_fixed_128(taylor(r0, false).magnitude);
    t.sin_j[static_cast<std::size_t>(j)] = to_fixed_128(taylor(r0, true).magnitude);
  }
  return t;
}

inline const integer_tables& the_integer_tables() {
  static const integer_tables t = make_integer_tables();
  return t;
}

// 2^64 / n rounded to nearest: the polynomials' coefficients.
constexpr std::uint64_t inverse(std::uint64_t n) {
  const u128 two_64 = static_cast<u128>(1) << 64;
  return static_cast<std::uint64_t>((two_64 + n / 2) / n);
}
constexpr std::uint64_t inverse_6 = inverse(6), inverse_120 = inverse(120),
                        inverse_5040 = inverse(5040), inverse_24 = inverse(24),
                        inverse_720 = inverse(720), inverse_40320 = inverse(40320);

// cos a * 2^128 for 2^-8 <= a <= 1.5625; see integer_cos_fixed for the method
// and its error. No branch depends on the argument's bits.
[[gnu::always_inline]] inline u128 integer_cos(double a) {
  const integer_tables& tab = the_integer_tables();
  // Exact, and below 2^61: a signed conversion needs no correction.
  const auto a60 = static_cast<std::uint64_t>(static_cast<std::int64_t>(std::fabs(a) * 0x1p60));
  const std::uint64_t j = (a60 + (std::uint64_t{1} << 51)) >> 52;
  const std::uint64_t t_bits = a60 - (j << 52);        // t 2^60 in two's complement
  const std::uint64_t t_sign = 0 - (t_bits >> 63);     // all ones when t < 0
  const std::uint64_t m = (t_bits ^ t_sign) - t_sign;  // |t| 2^60 <= 2^51

  const u128 m2 = static_cast<u128>(m) * m;               // u 2^120, exact
  const auto u81 = static_cast<std::uint64_t>(m2 >> 39);  // u 2^81
  const std::uint64_t uu98 = multiply_high(u81, u81);     // u^2 2^98
  // 1/6 - u/120 + u^2/5040 and 1/24 - u/720 + u^2/40320, times 2^64.
  const std::uint64_t p = inverse_6 - (multiply_high(u81, inverse_120) >> 17) +
                          (multiply_high(uu98, inverse_5040) >> 34);
  const std::uint64_t q = inverse_24 - (multiply_high(u81, inverse_720) >> 17) +
                          (multiply_high(uu98, inverse_40320) >> 34);
  const auto f84 = static_cast<std::uint64_t>((static_cast<u128>(u81) * p) >> 61);  // F 2^84
  const u128 g = (m2 << 7) - ((static_cast<u128>(uu98) * q) >> 34);                 // G 2^128

  const u128 c = tab.cos_j[j];
  const u128 s = tab.sin_j[j];
  const u128 cg = static_cast<u128>(high_half(c)) * high_half(g) +
                  ((static_cast<u128>(high_half(c)) * low_half(g)) >> 64) +
                  ((static_cast<u128>(low_half(c)) * high_half(g)) >> 64);
  const u128 st = ((static_cast<u128>(high_half(s)) * m) << 4) +
                  ((static_cast<u128>(low_half(s)) * m) >> 60);  // S |t| 2^128
  const u128 stf = (static_cast<u128>(static_cast<std::uint64_t>(st >> 55)) * f84) >> 29;
  // S sin t: S |t| (1 - F), negated for a negative t.
  const u128 sign = (static_cast<u128>(t_sign) << 64) | t_sign;
  const u128 s_sin_t = ((st - stf) ^ sign) - sign;
  return c - cg - s_sin_t;
}

// An 80-bit long double is its 64-bit significand, leading bit included,
// times 2^(e - 16383 - 63) for its exponent field e.
constexpr int extended_bias = 16383;

// The integer path: whether it could decide, and then the result.
[[gnu::always_inline]] inline bool integer_path(double x, long double& result) {
  const double a = std::fabs(x);
  if (!(a >= detail::integer_low && a <= detail::integer_high)) return false;
  const u128 r = integer_cos(a);
  // cos a >= cos 1.5625 > 2^-7: the top bit is among the first 7.
  const int lz = std::countl_zero(high_half(r));
  const int rest_bits = 64 - lz;  // the bits below the 64 kept
  const std::uint64_t rest = (low_half(r) << lz) >> lz;
  const std::uint64_t half = std::uint64_t{1} << (rest_bits - 1);
  // The true value may lie on the other side of the midpoint: undecided.
  if (rest - half + detail::integer_cos_error <= 2 * detail::integer_cos_error) return false;
  const std::uint64_t up = rest > half ? 1 : 0;
  const auto significand = static_cast<std::uint64_t>(r >> rest_bits) + up;
  // The value is significand * 2^(-64-lz), the significand with its top bit
  // set: the very fields of the 80-bit format, put in place rather than
  // converted and scaled. Rounding up past the top (only just below a power
  // of two) leaves 0, and the value 2^-lz.
  std::uint64_t fraction = significand;
  auto exponent = static_cast<std::uint16_t>(extended_bias - 1 - lz);
  if (significand == 0) [[unlikely]] {
    fraction = std::uint64_t{1} << 63;
    ++exponent;
  }
  std::memcpy(&result, &fraction, sizeof fraction);
  std::memcpy(reinterpret_cast<unsigned char*>(&result) + sizeof fraction, &exponent,
              sizeof exponent);
  return true;
}

}  // namespace

namespace detail {

// With a = |x| = j/256 + t, |t| <= 2^-9, t = T 2^-60 (T an integer: a is a
// multiple of 2^-60 from 2^-8 on) and u = t^2 = T^2 2^-120 (exact):
//   cos a = C cos t - S sin t = C - C G - sign(t) S |t| (1 - F),
//   G = 1 - cos t = u/2 - u^2 (1/24 - u/720 + u^2/40320),
//   F = 1 - sin|t| / |t| = u (1/6 - u/120 + u^2/5040),
// C and S the table's cos and sin of j/256. Errors in units of 2^-128, with
// u <= 2^-18, |t| <= 2^-9:
//   C, S: 1/2 each (rounded); C G, S |t|: 3 and 1 for the truncated
//   products. The two polynomials: 2^-64 (1/3 + 2 + 2) from the rounded
//   coefficients and truncations, plus the dropped terms (u^3/9! and
//   u^3/10! < 2^-72); with u taken as u81 = floor(u 2^81) they are within
//   5 units of 2^-64. F: u81 P / 2^61 is within 1.4 + 20 + 1 units of 2^-84
//   (P 1/6 times the 2^-81 of u81; u times P's 5 units of 2^-64; the
//   truncation), that is 2^-79.5; times S |t| <= 2^-9: 2^39.5 units. u^2 Q:
//   u^2 from u81 within 2 units of 2^-98, times Q < 1/24 gives 2^28.5
//   units, Q's 5 units of 2^-64 times u^2 <= 2^-36 another 2^30.4 units.
//   The truncation of S|t| before it meets F: 2^-73 times F < 2^-20.5, 2^34.5
//   units. All together below 2^40 units, and the bound used is twice that.
u128 integer_cos_fixed(double x) { return integer_cos(x); }

bool extended_cos_integer(double x, long double& result) { return integer_path(x, result); }

bool extended_cos_fast(double x, long double& result) {
  const cosine_tables& tab = tables();
  const long double ax = std::fabs(static_cast<long double>(x));

  // cos(ax) = cos(r + k pi/2). Most declinations need no reduction.
  long double rh = ax;
  long double rl = 0.0L;
  bool negative = false;
  bool want_sine = false;
  if (ax > 0.78L) {
    long double kl;
    const std::uint64_t k = nearest_integer(ax * tab.two_over_pi, kl);
    const long double t1 = ax - kl * tab.p1;  // exact: both multiples of 2^-59, below 4
    two_sum(t1, -(kl * tab.p2), rh, rl);
    rl -= kl * tab.p3;
    negative = k == 1 || k == 2;
    want_sine = (k & 1) != 0;
    if (rh < 0) {
      rh = -rh;
      rl = -rl;
      if (want_sine) negative = !negative;
    }
  }

  // r = j/256 + t, t = th + rl, |th| <= 1/512; th is exact.
  long double jl;
  const std::uint64_t j = nearest_integer(rh * table_steps, jl);
  const long double th = rh - jl / table_steps;
  const long double t2 = th * th;
  // sin t = t - d, cos t = 1 - c.
  const long double d = th * t2 * (1.0L / 6 - t2 * (1.0L / 120 - t2 * (1.0L / 5040)));
  const long double c = t2 * (0.5L - t2 * (1.0L / 24 - t2 * (1.0L / 720))) + th * rl;

  // cos r = C cos t - S sin t, sin r = S cos t + C sin t: A (1 - c) + B sin t.
  const std::size_t u = j;
  long double ah = tab.cos_hi[u], al = tab.cos_lo[u];
  long double bh = -tab.sin_hi[u], bl = -tab.sin_lo[u];
  long double bh_high = -tab.sin_hi_high[u], bh_low = -tab.sin_hi_low[u];
  if (want_sine) {
    ah = tab.sin_hi[u];
    al = tab.sin_lo[u];
    bh = tab.cos_hi[u];
    bl = tab.cos_lo[u];
    bh_high = tab.cos_hi_high[u];
    bh_low = tab.cos_hi_low[u];
  }
  long double ph, pl;
  two_product(bh, bh_high, bh_low, th, ph, pl);
  pl += bl * th;
  // |ph| <= |ah| (or ah = 0): A is cos or sin of j/256 and |B th| <= 1/512.
  const long double sh = ah + ph;
  long double sl = ph - (sh - ah);
  sl += al + pl + (bh * (rl - d) - ah * c);
  const long double hi = sh + sl;
  const long double lo = sl - (hi - sh);

  const long double bound = std::fabs(hi) * 0x1p-78L;
  const long double up = hi + (lo + bound);
  if (up != hi + (lo - bound)) return false;
  result = negative ? -up : up;
  return true;
}

long double extended_cos_slow(double x) {
  int exponent = 0;
  const double f = std::frexp(std::fabs(x), &exponent);
  const auto m = static_cast<std::uint64_t>(std::ldexp(f, 53));
  for (int limbs = working_limbs;; limbs *= 2) {
    const fixed ax = from_scaled_integer(m, exponent - 53 + fixed(limbs).fraction_bits(), limbs);
    const series_sum s = taylor(ax, false);
    const fixed low = offset(s.magnitude, s.error, false);
    if (less(s.magnitude, low)) continue;  // bound reaches below zero
    const long double r = round_to_long_double(low);
    if (r == round_to_long_double(offset(s.magnitude, s.error, true))) {
      return s.negative ? -r : r;
    }
  }
}

}  // namespace detail

namespace {

// The paths after the integer one, for the arguments it leaves.
[[gnu::noinline]] long double beyond_integer_path(double x) {
  const long double ax = std::fabs(static_cast<long double>(x));
  if (ax < tiny_argument) return 1.0L;
  if (!(ax <= fast_limit)) return std::cos(static_cast<long double>(x));
  long double result;
  if (detail::extended_cos_fast(x, result)) return result;
  return detail::extended_cos_slow(x);
}

}  // namespace

long double extended_cos(double x) {
  long double result;
  // Nearly every declination takes the first path.
  if (integer_path(x, result)) [[likely]]
    return result;
  return beyond_integer_path(x);
}

void extended_cos_each(const double* x, long double* out, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    if (!integer_path(x[i], out[i])) [[unlikely]]
      out[i] = beyond_integer_path(x[i]);
  }
}

}  // namespace star290
