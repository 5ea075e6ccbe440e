// Compressing test data as catalogue files are distributed: gzip and bzip2
// (bzip2 only in the builds that read it). Header-only; a test that includes
// it links star290_test_compression.
#pragma once

#ifdef STAR290_WITH_BZIP2
#include <bzlib.h>
#endif
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "support/temp_dir.h"

namespace star290::testing {

// One gzip member (window_bits 15 + 16), or zlib data (window_bits 15).
inline std::vector<std::uint8_t> deflate_bytes(const std::vector<std::uint8_t>& data,
                                               int window_bits = 15 + 16) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, window_bits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::vector<std::uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())));
  z.next_in = const_cast<std::uint8_t*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int ret = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (ret != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

inline std::vector<std::uint8_t> gzip_bytes(const std::vector<std::uint8_t>& data) {
  return deflate_bytes(data);
}

#ifdef STAR290_WITH_BZIP2
inline constexpr bool bzip2_read = true;
#else
inline constexpr bool bzip2_read = false;
#endif

// Whether to use bzip2, for every form of compression the build reads.
inline std::vector<bool> bzip2_choices() {
  if (bzip2_read) return {false, true};
  return {false};
}

#ifdef STAR290_WITH_BZIP2
// One bzip2 stream of blocks of `block_size` times 100 000 bytes (1 to 9).
inline std::vector<std::uint8_t> bzip2_bytes(const std::vector<std::uint8_t>& data,
                                             int block_size = 9) {
  std::vector<std::uint8_t> out(data.size() + data.size() / 100 + 600);
  auto length = static_cast<unsigned>(out.size());
  std::vector<std::uint8_t> in = data;  // the library takes a non-const source
  in.reserve(1);                        // and refuses a null one, even when empty
  if (BZ2_bzBuffToBuffCompress(reinterpret_cast<char*>(out.data()), &length,
                               reinterpret_cast<char*>(in.data()), static_cast<unsigned>(in.size()),
                               block_size, 0, 0) != BZ_OK)
    throw std::runtime_error("BZ2_bzBuffToBuffCompress");
  out.resize(length);
  return out;
}
#endif

// The data as bzip2 or gzip; bzip2 only where the build reads it.
inline std::vector<std::uint8_t> packed_bytes(const std::vector<std::uint8_t>& data, bool bzip2) {
#ifdef STAR290_WITH_BZIP2
  if (bzip2) return bzip2_bytes(data);
#else
  if (bzip2) throw std::logic_error("this build has no bzip2");
#endif
  return gzip_bytes(data);
}

// Replaces the file `path` by `path.gz` or `path.bz2` holding its bytes.
inline void compress_file(const std::filesystem::path& path, bool bzip2) {
  const auto bytes = read_bytes(path);
  auto packed = path;
  packed += bzip2 ? ".bz2" : ".gz";
  write_bytes(packed, packed_bytes(bytes, bzip2));
  std::filesystem::remove(path);
}

}  // namespace star290::testing
