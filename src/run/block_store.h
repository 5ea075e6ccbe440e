// Where the pass cache keeps its stars: for every pass, blocks holding the
// slices of consecutive input files side by side (cache_codec.h), so that a
// later pass reads its slices from few blocks instead of one read for every
// file. Each pass has at most one block in memory that still takes slices;
// a full block goes to the cache file, and a later pass reads it back whole,
// once for all the slices it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "io/binary_file.h"
#include "run/cache_codec.h"
#include "run/cache_folder.h"
#include "stardb/area_format.h"

namespace star290 {

// Where one slice lies: a stretch of a block.
struct cache_segment {
  std::size_t block = 0;
  std::int64_t at = 0;  // within the block
  std::int64_t bytes = 0;
};

class block_store {
 public:
  // Blocks of records of `type` for `passes` passes; a block is written once
  // it holds block_limit bytes, to the cache file made in `folder` with the
  // first block written.
  block_store(std::size_t passes, record_type type, std::size_t block_limit, cache_folder& folder);
  block_store(const block_store&) = delete;
  block_store& operator=(const block_store&) = delete;

  // Encodes `stars` as one slice in the block of `pass` that takes slices
  // (a new one when there is none), and says where it lies.
  cache_segment add_slice(std::size_t pass, const std::vector<cached_star>& stars);

  // The bytes of a slice, for decode_slice. A written block is read back
  // from the cache file, and stays loaded for its next slices.
  const std::uint8_t* slice(const cache_segment& segment);

 private:
  struct block {
    std::vector<std::uint8_t> bytes;  // while it is not written yet
    std::int64_t offset = -1;         // in the cache file, once written
    std::int64_t size = 0;
  };
  static constexpr std::size_t no_block = static_cast<std::size_t>(-1);

  std::size_t open_block(std::size_t pass);
  void write_block(block& b);

  record_type type_;
  std::size_t block_limit_;
  cache_folder& folder_;
  binary_file file_;  // the cache file, once a block is written
  std::int64_t file_end_ = 0;
  std::vector<block> blocks_;
  std::vector<std::size_t> open_block_;  // by pass: the block taking slices, or no_block
  std::vector<std::vector<std::uint8_t>> spare_bytes_;  // storage of written blocks
  std::vector<std::uint8_t> buffer_;                    // the written block read back last
  std::size_t loaded_block_ = no_block;
};

}  // namespace star290
