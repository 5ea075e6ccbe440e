#include "io/compressed_input.h"

#include "io/binary_file.h"

#ifdef STAR290_WITH_BZIP2
#include <bzlib.h>
#endif
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <utility>
#include <vector>

#include "io/input_file.h"
#include "io/io_error.h"
#include "io/native_file.h"
#include "io/path_text.h"

namespace star290 {
namespace {

constexpr std::size_t input_buffer_size = 65536;
constexpr int gzip_or_zlib_header = 15 + 32;  // largest window, header detected

unsigned clamp_to_unsigned(std::size_t n) {
  return static_cast<unsigned>(std::min<std::size_t>(n, UINT_MAX));
}

#ifdef STAR290_WITH_BZIP2
// The memory of the bzip2 decompressor, kept on each thread for its next
// stream: libbzip2 cannot reset a decompressor, and a new one asks for its
// state (about 64 KB) and, at the first block, a table of up to 3.6 MB, all
// of it allocated and touched afresh for every file and stream otherwise.
// A block carries its size in front of it, so whichever thread frees it
// keeps it.
class bzip2_memory {
 public:
  bzip2_memory() { state() = lifetime::alive; }
  ~bzip2_memory() {
    state() = lifetime::gone;
    for (header* block : kept_) std::free(block);
  }
  bzip2_memory(const bzip2_memory&) = delete;
  bzip2_memory& operator=(const bzip2_memory&) = delete;

  static void* allocate(void*, int items, int item_size) {
    if (items < 0 || item_size < 0) return nullptr;
    const std::size_t size = static_cast<std::size_t>(items) * static_cast<std::size_t>(item_size);
    header* block = state() != lifetime::gone ? of_this_thread().take(size) : nullptr;
    if (block == nullptr) {
      block = static_cast<header*>(std::malloc(sizeof(header) + size));
      if (block == nullptr) return nullptr;
      block->size = size;
    }
    return block + 1;
  }

  static void release(void*, void* data) {
    if (data == nullptr) return;
    header* block = static_cast<header*>(data) - 1;
    // A thread ending frees what it still holds through its own memory.
    if (state() == lifetime::alive) {
      of_this_thread().keep(block);
    } else {
      std::free(block);
    }
  }

 private:
  // In front of every block; as aligned as malloc's blocks are.
  struct alignas(std::max_align_t) header {
    std::size_t size;
  };
  // A state and a table: what one decompressor holds.
  static constexpr std::size_t blocks_kept = 2;

  static bzip2_memory& of_this_thread() {
    thread_local bzip2_memory memory;
    return memory;
  }
  // Whether this thread's memory is there to keep blocks.
  enum class lifetime : std::uint8_t { not_made, alive, gone };
  static lifetime& state() {
    thread_local lifetime current = lifetime::not_made;
    return current;
  }

  header* take(std::size_t size) {
    const auto found = std::find_if(kept_.begin(), kept_.end(),
                                    [size](const header* block) { return block->size == size; });
    if (found == kept_.end()) return nullptr;
    header* block = *found;
    kept_.erase(found);
    return block;
  }

  void keep(header* block) {
    if (kept_.size() == blocks_kept) {
      std::free(kept_.front());
      kept_.erase(kept_.begin());
    }
    kept_.push_back(block);
  }

  std::vector<header*> kept_;  // oldest first
};
#endif

}  // namespace

// The open file, its input buffer and the decompressor of its current member.
struct compressed_input::decoder {
  decoder(input_file f, compression k) : file(std::move(f)), kind(k), in(input_buffer_size) {}
  ~decoder() { end_codec(); }
  decoder(const decoder&) = delete;
  decoder& operator=(const decoder&) = delete;

  void refill() {
    const std::size_t n = file.read_some(in.data(), in.size());
    in_pos = 0;
    in_end = n;
    file_ended = n == 0;
  }

  bool start_member() {
    if (kind == compression::gzip) {
      if (!z_ready)
        z_ready = inflateInit2(&z, gzip_or_zlib_header) == Z_OK;
      else if (inflateReset(&z) != Z_OK)
        return false;
      if (!z_ready) return false;
    } else {
#ifdef STAR290_WITH_BZIP2
      if (bz_ready) BZ2_bzDecompressEnd(&bz);
      bz = bz_stream{};
      bz.bzalloc = bzip2_memory::allocate;
      bz.bzfree = bzip2_memory::release;
      bz_ready = BZ2_bzDecompressInit(&bz, 0, 0) == BZ_OK;
      if (!bz_ready) return false;
#else
      return false;  // not opened in a build without bzip2
#endif
    }
    in_member = true;
    members_seen = true;
    return true;
  }

  void end_codec() {
    if (z_ready) inflateEnd(&z);
#ifdef STAR290_WITH_BZIP2
    if (bz_ready) BZ2_bzDecompressEnd(&bz);
#endif
    z_ready = bz_ready = false;
  }

  // Runs the decompressor once over the buffered input; returns the bytes
  // made. Sets corrupt on bad data and ends the member at its end mark.
  std::size_t step(std::uint8_t* out, std::size_t capacity) {
    const unsigned avail_in = clamp_to_unsigned(in_end - in_pos);
    const unsigned avail_out = clamp_to_unsigned(capacity);
    unsigned left_in = 0;
    unsigned left_out = 0;
    bool member_end = false;
    bool bad = false;
    if (kind == compression::gzip) {
      z.next_in = in.data() + in_pos;
      z.avail_in = avail_in;
      z.next_out = out;
      z.avail_out = avail_out;
      const int ret = inflate(&z, Z_NO_FLUSH);
      member_end = ret == Z_STREAM_END;
      bad = ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR;
      left_in = z.avail_in;
      left_out = z.avail_out;
    } else {
#ifdef STAR290_WITH_BZIP2
      bz.next_in = reinterpret_cast<char*>(in.data() + in_pos);
      bz.avail_in = avail_in;
      bz.next_out = reinterpret_cast<char*>(out);
      bz.avail_out = avail_out;
      const int ret = BZ2_bzDecompress(&bz);
      member_end = ret == BZ_STREAM_END;
      bad = ret != BZ_OK && ret != BZ_STREAM_END;
      left_in = bz.avail_in;
      left_out = bz.avail_out;
#endif
    }
    in_pos += avail_in - left_in;
    const std::size_t made = avail_out - left_out;
    if (member_end) in_member = false;
    // Input left over that the decompressor neither took nor turned into
    // output can never be read: treat it as bad data rather than spin.
    if (bad || (!member_end && made == 0 && left_in == avail_in && avail_in > 0)) corrupt = true;
    return made;
  }

  input_file file;
  compression kind;
  std::vector<std::uint8_t> in;
  std::size_t in_pos = 0;
  std::size_t in_end = 0;
  bool file_ended = false;
  bool in_member = false;     // a member has begun and its end mark not come
  bool members_seen = false;  // at least one member has begun
  bool ended = false;         // the data ended cleanly
  bool corrupt = false;
  z_stream z{};
#ifdef STAR290_WITH_BZIP2
  bz_stream bz{};
#endif
  bool z_ready = false;
  bool bz_ready = false;
};

std::optional<compressed_form> find_compressed_form(const std::string& plain_path) {
  if (regular_file_exists(plain_path + ".gz"))
    return compressed_form{plain_path + ".gz", compression::gzip};
  if (regular_file_exists(plain_path + ".bz2"))
    return compressed_form{plain_path + ".bz2", compression::bzip2};
  return std::nullopt;
}

std::optional<std::string> unread_bzip2_form(const std::string& plain_path) {
  if (reads_bzip2 || regular_file_exists(plain_path)) return std::nullopt;
  const std::optional<compressed_form> form = find_compressed_form(plain_path);
  if (!form || form->kind != compression::bzip2) return std::nullopt;
  return form->path;
}

compressed_input::compressed_input() = default;
compressed_input::~compressed_input() = default;

read_problem compressed_input::open(const std::string& path, compression kind) {
  close();
#ifndef STAR290_WITH_BZIP2
  if (kind == compression::bzip2)
    return input_problem{path, bzip2_not_built, io_error_text(bzip2_not_built)};
#endif
  input_file file;
  if (read_problem problem = file.open(path)) return problem;
  decoder_ = std::make_unique<decoder>(std::move(file), kind);
  return std::nullopt;
}

std::size_t compressed_input::read(std::uint8_t* out, std::size_t capacity) {
  if (!decoder_) return 0;
  decoder& d = *decoder_;
  std::size_t produced = 0;
  while (produced < capacity && !d.ended && !d.corrupt) {
    if (d.in_pos == d.in_end && !d.file_ended) d.refill();
    const bool input_left = d.in_pos < d.in_end;
    if (!d.in_member) {
      // The data ends cleanly only after a whole member; an empty file is
      // no compressed data at all.
      if (!input_left) {
        d.ended = d.members_seen;
        d.corrupt = !d.members_seen;
        break;
      }
      if (!d.start_member()) {
        d.corrupt = true;
        break;
      }
    }
    const std::size_t made = d.step(out + produced, capacity - produced);
    produced += made;
    // Input exhausted inside a member: the file was cut short.
    if (d.in_member && made == 0 && d.in_pos == d.in_end && d.file_ended) d.corrupt = true;
  }
  return produced;
}

bool compressed_input::corrupt() const { return decoder_ && decoder_->corrupt; }

void compressed_input::close() { decoder_.reset(); }

read_problem read_compressed_file(const compressed_form& form, std::string& bytes) {
  bytes.clear();
  compressed_input input;
  if (read_problem problem = input.open(form.path, form.kind)) return problem;
  constexpr std::size_t chunk = std::size_t{1} << 20;
  try {
    for (;;) {
      const std::size_t used = bytes.size();
      bytes.resize(used + chunk);
      const std::size_t got =
          input.read(reinterpret_cast<std::uint8_t*>(bytes.data() + used), chunk);
      bytes.resize(used + got);
      if (got == 0) break;
    }
  } catch (const io_error& error) {
    bytes.clear();
    return input_problem{form.path, error.code(), error.what()};
  }
  if (input.corrupt()) {
    bytes.clear();
    return input_problem{form.path, EBADMSG, "Damaged compressed file " + file_name_of(form.path)};
  }
  return std::nullopt;
}

}  // namespace star290
