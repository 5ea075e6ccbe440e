// The cosine of a declination in 80-bit extended precision, correctly rounded.
//
// extended_cos(x) is the cosine of the double x rounded to the nearest long
// double (64-bit significand, ties to even): the one right answer, the same on
// every platform and compiler. For |x| <= 4 it never calls the C library;
// beyond that (never a declination, only a damaged catalogue line) and for
// infinities and NaN it returns std::cos of x as a long double, as before.
//
// How (|x| <= 4):
//   - Integer path, for 2^-8 <= |x| <= 1.5625 (every declination but those
//     within 0.22 degrees of the equator or 0.47 of a pole). x = j/256 + t
//     with t exact in 64-bit integers; cos and sin of j/256 come from a table
//     of 128-bit fixed-point values, cos t and sin t from short polynomials in
//     64-bit integer arithmetic. The sum, in units of 2^-128, is within 2^40
//     of cos x (a bound the tests check against MPFR); when that interval
//     holds no rounding boundary the rounded value is the answer, else (about
//     once in a million calls) the next path decides.
//   - Fast path. x is reduced by k * pi/2, with pi/2 held in three parts of 60,
//     62 and 64 bits so that x - k*P1 and k*P2 are exact; the remainder r is a
//     pair of long doubles with a relative error below 2^-125 (a double is
//     never nearer than 2^-54 to an odd multiple of pi/2 below 4). r is then
//     split as j/256 + t with |t| <= 1/512; cos and sin of j/256 come from a
//     table of long double pairs, cos t and sin t from short Taylor
//     polynomials. The terms of order 1 and t are summed exactly with Dekker's
//     products, the rest in plain long double, where they weigh at most 2^-19:
//     the pair hi + lo is within 2^-79 (relative) of the true cosine. When
//     hi + lo +- 2^-78 |hi| round to the same long double (Ziv's test), that is
//     the answer; else (about once in ten thousand calls) the slow path
//     decides.
//   - Slow path. The Taylor series of cos x summed in binary fixed point with
//     248 fraction bits, with a proven error bound of 8 units of the last place
//     per term; when the bound still straddles a rounding boundary the
//     precision doubles until it does not. cos x of a non-zero double is never
//     exactly a rounding boundary (it is transcendental), so this ends.
//   - The table and pi/2 are computed once, on the first call, by the same
//     fixed-point arithmetic (pi from Machin's formula): no constant is typed in.
//
// Needs x87 arithmetic rounding to 64 bits (the default on x86 Linux).
#pragma once

#include <cstddef>

namespace star290 {

long double extended_cos(double x);

// extended_cos of each of the `count` values at x, into out: the very values
// a call for each gives, the arguments taken in one call.
void extended_cos_each(const double* x, long double* out, std::size_t count);

namespace detail {

// The integer path covers 2^-8 <= |x| <= 1.5625.
inline constexpr double integer_low = 0x1p-8;
inline constexpr double integer_high = 1.5625;
// integer_cos_fixed(x) is within this many units of 2^-128 of cos x * 2^128.
inline constexpr unsigned long long integer_cos_error = 1ULL << 41;

// cos x * 2^128 for |x| in the integer path's range.
unsigned __int128 integer_cos_fixed(double x);

// The integer path alone: whether it could decide, and then the result.
bool extended_cos_integer(double x, long double& result);

// The fast path alone: whether it could decide, and then the result.
bool extended_cos_fast(double x, long double& result);

// The slow path alone, for 2^-32 <= |x| <= 4.
long double extended_cos_slow(double x);

}  // namespace detail
}  // namespace star290
