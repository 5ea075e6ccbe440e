// Where the pass cache keeps its stars: for every pass, blocks holding the
// encoded slices of consecutive input files side by side (cache_codec.h), so
// that the stars a later pass reads lie together. Each pass has at most one
// block in memory that still takes slices; a full block goes to the cache
// file.
//
// The store itself belongs to the run's thread. A slice can be read on any
// thread once place_of has said where it lies: a block in memory is never
// moved or changed where it holds slices (later slices go after them), and
// stays alive while a reader holds its place; a written block is read back
// from the cache file, which stays open as long as the store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "io/binary_file.h"
#include "run/cache_folder.h"
#include "stardb/area_format.h"

namespace star290 {

// Where one slice lies: a stretch of a block.
struct cache_segment {
  std::size_t block = 0;
  std::int64_t at = 0;  // within the block
  std::int64_t bytes = 0;
};

// A slice's bytes as a reader on any thread finds them: in a block in memory,
// or at an offset of the cache file.
struct slice_place {
  std::shared_ptr<const std::uint8_t[]> memory;  // null: in the cache file
  std::int64_t at = 0;                           // in the memory, or in the file
  std::int64_t bytes = 0;
};

class block_store {
 public:
  // Blocks for `passes` passes; a block is written once it holds
  // block_limit bytes, or when the next slice does not fit in it, to the
  // cache file made in `folder` with the first block written.
  block_store(std::size_t passes, std::size_t block_limit, cache_folder& folder);
  block_store(const block_store&) = delete;
  block_store& operator=(const block_store&) = delete;

  // Copies the encoded slice `bytes` (`size` of them) into the block of
  // `pass` that takes slices, a new one when there is none or when it has
  // no room, and says where it lies.
  cache_segment add_slice(std::size_t pass, const std::uint8_t* bytes, std::size_t size);

  // Where the slice of `segment` lies now.
  slice_place place_of(const cache_segment& segment) const;

  // Any thread: the bytes of the slice at `place`, in its block's memory or
  // read from the cache file into `buffer`. A failed read throws io_error.
  const std::uint8_t* read(const slice_place& place, std::vector<std::uint8_t>& buffer) const;

 private:
  struct block {
    std::shared_ptr<std::uint8_t[]> memory;  // while it is not written yet
    std::size_t capacity = 0;
    std::int64_t offset = -1;  // in the cache file, once written
    std::int64_t size = 0;
  };
  static constexpr std::size_t no_block = static_cast<std::size_t>(-1);

  std::size_t open_block(std::size_t pass, std::size_t room);
  void write_block(block& b);

  std::size_t block_limit_;
  cache_folder& folder_;
  binary_file file_;  // the cache file, once a block is written
  std::int64_t file_end_ = 0;
  std::vector<block> blocks_;
  std::vector<std::size_t> open_block_;  // by pass: the block taking slices, or no_block
  // Memory of written blocks that no reader holds, for the next blocks.
  std::vector<std::shared_ptr<std::uint8_t[]>> spare_;
};

}  // namespace star290
