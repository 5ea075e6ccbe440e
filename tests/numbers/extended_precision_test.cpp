#include "numbers/extended_precision.h"

#include <gtest/gtest.h>

#include <thread>

namespace star290 {
namespace {

// 1 + 2^-63 needs the 64-bit significand: with the 53-bit precision a thread
// may start with on Windows, the sum rounds back to 1.
long double one_plus_last_bit() {
  volatile long double one = 1.0L;
  volatile long double last_bit = 0x1p-63L;
  return one + last_bit;
}

void set_double_precision() {
  auto word = static_cast<std::uint16_t>((x87_control_word() & ~0x0300) | 0x0200);
  __asm__ volatile("fldcw %0" : : "m"(word));
}

TEST(ExtendedPrecision, AWorkerThreadGetsTheFullSignificandBack) {
  long double lowered = 0;
  long double restored = 0;
  std::uint16_t word = 0;
  std::thread worker([&] {
    set_double_precision();
    lowered = one_plus_last_bit();
    use_extended_precision();
    word = x87_control_word();
    restored = one_plus_last_bit();
  });
  worker.join();
  EXPECT_EQ(lowered, 1.0L);  // what the call guards against
  EXPECT_EQ(word & 0x0300, 0x0300);
  EXPECT_EQ(restored, 0x1.0000000000000002p0L);
  // The precision belongs to each thread: this one's is untouched.
  EXPECT_EQ(x87_control_word() & 0x0300, 0x0300);
}

TEST(ExtendedPrecision, AScopeLendsTheFullSignificandAndGivesTheWordBack) {
  long double inside = 0;
  long double after = 0;
  std::thread worker([&] {
    set_double_precision();
    {
      const extended_precision_scope precision;
      inside = one_plus_last_bit();
    }
    after = one_plus_last_bit();
  });
  worker.join();
  EXPECT_EQ(inside, 0x1.0000000000000002p0L);
  EXPECT_EQ(after, 1.0L);
}

}  // namespace
}  // namespace star290
