// Byte buffers handed back once their bytes are written, for the next input.
//
// A file's stars of the pass, its later passes' slices and a stretch of kept
// stars are each gathered in a buffer of a megabyte or more on a worker, and
// let go on another thread once they are written. A block that large is
// mapped for itself (platform/memory.h), and every page of a new one is
// faulted in as it fills: a run fills over a gigabyte so, and where a fault
// is dear (on a virtual machine, several microseconds) the faults took a
// third of a run's time. A buffer handed back here keeps its pages for the
// next input that takes it. The buffers kept stay within a bound, so the
// memory a run holds does not grow with them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace star290 {

class spare_buffers {
 public:
  // Keeps buffers of `least_bytes` or more, up to `most_bytes` in all.
  spare_buffers(std::size_t least_bytes, std::size_t most_bytes);
  spare_buffers(const spare_buffers&) = delete;
  spare_buffers& operator=(const spare_buffers&) = delete;

  // An empty buffer: the largest kept, or a new one. Any thread.
  std::vector<std::uint8_t> take();
  // Keeps `buffer`, emptied, while the buffers kept stay within the bound;
  // else it is freed. Any thread.
  void give(std::vector<std::uint8_t>&& buffer);

  // The bytes of the buffers kept now.
  std::size_t kept_bytes() const;

 private:
  const std::size_t least_;
  const std::size_t most_;
  mutable std::mutex mutex_;
  std::vector<std::vector<std::uint8_t>> kept_;
  std::size_t kept_bytes_ = 0;
};

}  // namespace star290
