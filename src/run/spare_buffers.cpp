/*
 * Recycles byte buffers between threads: give() adds one to a mutex-guarded pool, take() removes
 * the one with the most capacity.
 */
#include "run/spare_buffers.h"

#include <algorithm>

namespace star290 {

spare_buffers::spare_buffers(std::size_t least_bytes, std::size_t most_bytes)
    : least_(least_bytes), most_(most_bytes) {}

std::vector<std::uint8_t> spare_buffers::take() {
  std::vector<std::uint8_t> buffer;
  std::lock_guard lock(mutex_);
  if (kept_.empty()) return buffer;
  const auto largest =
      std::max_element(kept_.begin(), kept_.end(),
                       [](const auto& a, const auto& b) { return a.capacity() < b.capacity(); });
  // The swap leaves an empty vector in the slot, so the erase frees no pages.
  buffer.swap(*largest);
  kept_.erase(largest);
  kept_bytes_ -= buffer.capacity();
  return buffer;
}

void spare_buffers::give(std::vector<std::uint8_t>&& buffer) {
  std::vector<std::uint8_t> given = std::move(buffer);
  // Counted by capacity, which clear() leaves alone, so take() later subtracts exactly what was
  // added here.
  const std::size_t bytes = given.capacity();
  if (bytes < least_) return;
  given.clear();
  std::lock_guard lock(mutex_);
  // With most_ 10 and 8 kept, 2 more fit but 3 do not.
  if (kept_bytes_ + bytes > most_) return;  // freed as the lock is let go
  kept_bytes_ += bytes;
  kept_.push_back(std::move(given));
}

std::size_t spare_buffers::kept_bytes() const {
  std::lock_guard lock(mutex_);
  return kept_bytes_;
}

}  // namespace star290
