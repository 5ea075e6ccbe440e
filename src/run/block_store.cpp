#include "run/block_store.h"

#include <utility>

namespace star290 {

block_store::block_store(std::size_t passes, record_type type, std::size_t block_limit,
                         cache_folder& folder)
    : type_(type), block_limit_(block_limit), folder_(folder), open_block_(passes, no_block) {}

std::size_t block_store::open_block(std::size_t pass) {
  if (open_block_[pass] != no_block) return open_block_[pass];
  open_block_[pass] = blocks_.size();
  blocks_.emplace_back();
  // Room for a full block at once, taken from one written before when there
  // is one: a block that grew from nothing would be copied and given fresh
  // pages several times over.
  std::vector<std::uint8_t>& bytes = blocks_.back().bytes;
  if (!spare_bytes_.empty()) {
    bytes = std::move(spare_bytes_.back());
    spare_bytes_.pop_back();
  }
  bytes.reserve(2 * block_limit_);
  return open_block_[pass];
}

cache_segment block_store::add_slice(std::size_t pass, const std::vector<cached_star>& stars) {
  const std::size_t index = open_block(pass);
  block& b = blocks_[index];
  const auto at = static_cast<std::int64_t>(b.bytes.size());
  encode_slice(type_, stars, b.bytes);
  const cache_segment segment{index, at, static_cast<std::int64_t>(b.bytes.size()) - at};
  if (b.bytes.size() >= block_limit_) {
    write_block(b);
    open_block_[pass] = no_block;
  }
  return segment;
}

void block_store::write_block(block& b) {
  if (!file_.is_open()) file_ = binary_file::create_private(folder_.file_path("stars"));
  b.offset = file_end_;
  b.size = static_cast<std::int64_t>(b.bytes.size());
  file_.write_at(file_end_, b.bytes.data(), b.bytes.size());
  file_end_ += b.size;
  b.bytes.clear();
  spare_bytes_.push_back(std::move(b.bytes));
}

const std::uint8_t* block_store::slice(const cache_segment& segment) {
  const block& b = blocks_[segment.block];
  if (b.offset < 0) return b.bytes.data() + segment.at;
  if (loaded_block_ != segment.block) {
    buffer_.resize(static_cast<std::size_t>(b.size));
    file_.read_at(b.offset, buffer_.data(), buffer_.size());
    loaded_block_ = segment.block;
  }
  return buffer_.data() + segment.at;
}

}  // namespace star290
