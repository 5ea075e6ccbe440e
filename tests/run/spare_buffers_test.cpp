// Buffers handed back for the next input: one given back is taken again with
// its memory, the largest first, and no more are kept than the bound allows.
#include "run/spare_buffers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace star290 {
namespace {

constexpr std::size_t mib = std::size_t{1} << 20;

std::vector<std::uint8_t> filled(std::size_t bytes) { return std::vector<std::uint8_t>(bytes, 7); }

TEST(SpareBuffers, ABufferGivenBackIsTakenAgainEmptyWithItsMemory) {
  spare_buffers spares(mib, 4 * mib);
  std::vector<std::uint8_t> buffer = filled(mib);
  const std::uint8_t* memory = buffer.data();
  spares.give(std::move(buffer));
  EXPECT_EQ(spares.kept_bytes(), mib);

  const std::vector<std::uint8_t> again = spares.take();
  EXPECT_TRUE(again.empty());
  EXPECT_EQ(again.data(), memory);
  EXPECT_EQ(spares.kept_bytes(), 0u);
  EXPECT_EQ(spares.take().capacity(), 0u) << "none left: a new one";
}

TEST(SpareBuffers, KeepsOnlyLargeBuffersWithinTheBoundAndHandsOutTheLargestFirst) {
  spare_buffers spares(mib, 4 * mib);
  spares.give(filled(mib / 2));  // small enough for the C library's own pool
  EXPECT_EQ(spares.kept_bytes(), 0u);
  spares.give(filled(mib));
  spares.give(filled(2 * mib));
  spares.give(filled(2 * mib));  // would exceed the bound: freed
  EXPECT_EQ(spares.kept_bytes(), 3 * mib);
  spares.give(filled(mib));
  EXPECT_EQ(spares.kept_bytes(), 4 * mib);

  EXPECT_EQ(spares.take().capacity(), 2 * mib);
  EXPECT_EQ(spares.take().capacity(), mib);
  EXPECT_EQ(spares.take().capacity(), mib);
  EXPECT_EQ(spares.kept_bytes(), 0u);
}

TEST(SpareBuffers, WorkersAndWritersShareThemFromAnyThread) {
  spare_buffers spares(1024, 64 * 1024 * 8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&spares] {
      for (int i = 0; i < 2000; ++i) {
        std::vector<std::uint8_t> buffer = spares.take();
        buffer.resize(64 * 1024, 1);
        spares.give(std::move(buffer));
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_LE(spares.kept_bytes(), 64u * 1024 * 8);
  EXPECT_GE(spares.kept_bytes(), 64u * 1024);
}

}  // namespace
}  // namespace star290
