// The x87 precision the database arithmetic needs in every thread that does
// it: a 64-bit significand. Linux starts every thread so; Windows may start
// threads with a 53-bit significand, which would round every long double
// operation to double. And rounding to an integer in the x87's own mode.
#pragma once

#include <cstdint>

namespace star290 {

// The x87 control word of the calling thread.
inline std::uint16_t x87_control_word() {
  std::uint16_t word = 0;
  __asm__ volatile("fnstcw %0" : "=m"(word));
  return word;
}

// Sets the calling thread's x87 precision control to 64 bits (bits 8 and 9).
inline void use_extended_precision() {
  std::uint16_t word = x87_control_word();
  word = static_cast<std::uint16_t>(word | 0x0300);
  __asm__ volatile("fldcw %0" : : "m"(word));
}

// Gives the calling thread a 64-bit significand while it lives and puts the
// control word it found back when it goes: for tables of extended values
// computed once, by whichever thread comes first.
class extended_precision_scope {
 public:
  extended_precision_scope() : saved_(x87_control_word()) { use_extended_precision(); }
  ~extended_precision_scope() { __asm__ volatile("fldcw %0" : : "m"(saved_)); }
  extended_precision_scope(const extended_precision_scope&) = delete;
  extended_precision_scope& operator=(const extended_precision_scope&) = delete;

 private:
  std::uint16_t saved_;
};

// x rounded to the nearest integer, ties to even (the x87 rounding mode every
// thread runs in), as llrintl gives it, without a call into the C library:
// one fistp. A value that is not a number or beyond the 64-bit range gives
// INT64_MIN, as llrintl does on x86.
inline std::int64_t nearest_int64(long double x) {
  std::int64_t n;
  __asm__("fistpll %0" : "=m"(n) : "t"(x) : "st");
  return n;
}

}  // namespace star290
