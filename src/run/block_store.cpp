#include "run/block_store.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace star290 {

block_store::block_store(std::size_t passes, std::size_t block_limit, cache_folder& folder)
    : block_limit_(std::max<std::size_t>(block_limit, 1)),
      folder_(folder),
      open_block_(passes, no_block) {}

std::size_t block_store::open_block(std::size_t pass, std::size_t room) {
  const std::size_t open = open_block_[pass];
  if (open != no_block) {
    const block& b = blocks_[open];
    if (b.capacity - static_cast<std::size_t>(b.size) >= room) return open;
    // The slice does not fit behind the others: the block is done.
    write_block(blocks_[open]);
  }
  open_block_[pass] = blocks_.size();
  block& b = blocks_.emplace_back();
  // Room for a full block at once, from one written before when no reader
  // holds it any more: fresh memory would be given fresh pages every time.
  b.capacity = std::max(block_limit_, room);
  if (b.capacity == block_limit_ && !spare_.empty()) {
    b.memory = std::move(spare_.back());
    spare_.pop_back();
  } else {
    b.memory = std::shared_ptr<std::uint8_t[]>(new std::uint8_t[b.capacity]);
  }
  return open_block_[pass];
}

cache_segment block_store::add_slice(std::size_t pass, const std::uint8_t* bytes,
                                     std::size_t size) {
  const std::size_t index = open_block(pass, size);
  block& b = blocks_[index];
  // Behind the slices already there, which readers may be reading.
  std::memcpy(b.memory.get() + b.size, bytes, size);
  const cache_segment segment{index, b.size, static_cast<std::int64_t>(size)};
  b.size += static_cast<std::int64_t>(size);
  if (static_cast<std::size_t>(b.size) >= block_limit_) {
    write_block(b);
    open_block_[pass] = no_block;
  }
  return segment;
}

void block_store::write_block(block& b) {
  if (!file_.is_open()) file_ = binary_file::create_private(folder_.file_path("stars"));
  file_.write_at(file_end_, b.memory.get(), static_cast<std::size_t>(b.size));
  b.offset = file_end_;
  file_end_ += b.size;
  // Readers that hold the block's place keep its memory until they are done.
  if (b.memory.use_count() == 1 && b.capacity == block_limit_)
    spare_.push_back(std::move(b.memory));
  b.memory.reset();
}

slice_place block_store::place_of(const cache_segment& segment) const {
  const block& b = blocks_[segment.block];
  if (b.offset < 0) return {b.memory, segment.at, segment.bytes};
  return {nullptr, b.offset + segment.at, segment.bytes};
}

const std::uint8_t* block_store::read(const slice_place& place,
                                      std::vector<std::uint8_t>& buffer) const {
  if (place.memory) return place.memory.get() + place.at;
  buffer.resize(static_cast<std::size_t>(place.bytes));
  file_.read_at(place.at, buffer.data(), buffer.size());
  return buffer.data();
}

}  // namespace star290
