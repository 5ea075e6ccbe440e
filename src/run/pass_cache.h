// The pass cache: every input file is read and decoded once per run.
//
// The first time a run reads an input file, each of its stars is decoded by
// the run's readers (at its epoch) into its finished record, its area and whether it carries
// the Tycho-2 label, and filed under every later pass whose magnitude window
// holds it. The stars of the pass at hand are appended at once; the others
// go to a cache file in a temporary folder, in a compact form (cache_codec.h)
// that keeps the cache file smaller than the area files. Each pass has its
// blocks there, its slices of consecutive files side by side, so that a later
// pass reads only its own slices, a block at a time. Memory stays bounded
// whatever a file's size: the gathered stars go to the blocks in chunks, and
// each pass holds at most one block, not yet full, in memory. A file whose
// path, size, modification time or identity changed since is read afresh,
// and a file that cannot be read is tried again in every pass, so every pass
// sees what re-reading would.
//
// The stars go to an area_writer, which keeps each area's records in the
// order they come and writes them at the end of the pass (and before a pause
// or a stop), so every area file gets exactly the records, in exactly the
// order, that re-reading gives.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/binary_file.h"
#include "numbers/magnitude_window.h"
#include "run/cache_codec.h"
#include "run/read_ahead.h"
#include "stardb/appender.h"
#include "stardb/area_writer.h"
#include "tycho2/tycho_file.h"
#include "tycho2/tycho_reader.h"
#include "ucac4/zone_conversion.h"
#include "ucac4/zone_reader.h"

namespace star290 {

class pass_cache {
 public:
  // plan: the windows of the run's passes, in order. The temporary folder
  // is made inside temp_parent when the first star has to be kept. At most
  // gather_limit stars (14 bytes each) wait in memory for the cache file.
  // The decoders are the run's readers', for the files decoded ahead.
  pass_cache(std::vector<magnitude_window> plan, record_type type, const ucac4_decoder& ucac4,
             const tycho_decoder& tycho2, std::string temp_parent, area_writer& writer,
             std::size_t gather_limit = std::size_t{1} << 19);
  ~pass_cache();  // removes the temporary folder
  pass_cache(const pass_cache&) = delete;
  pass_cache& operator=(const pass_cache&) = delete;

  // The UCAC4 zone in pass `pass` (0-based), as convert_ucac4_zone does it.
  read_problem convert_zone(int pass, ucac4_reader& reader, const std::string& zone_path,
                            std::int32_t ucac4_zone, const std::function<bool()>& tycho2_selected,
                            conversion_target& target, std::int32_t& uc4_stars);

  // The Tycho-2 file in pass `pass`, as load_tycho_file and
  // convert_tycho_file do it; the problem when it could not be read.
  read_problem convert_tycho(int pass, tycho_reader& reader, const std::string& path,
                             int tycho_file_index, conversion_target& target);

  // Bytes kept in the cache file so far (for reports).
  std::int64_t cached_bytes() const { return file_end_; }
  // Records kept for the later passes, and records read back so far (for progress).
  std::int64_t kept_records() const { return kept_records_; }
  std::int64_t records_read() const { return records_read_; }

  struct entry;
  struct cache_block;

 private:
  // Where the stars of the current pass go, and who says whether Tycho-2 is
  // selected (null for Tycho-2 files, whose stars carry no label).
  struct delivery {
    const std::function<bool()>* tycho2_selected;
    conversion_target& target;
    std::int32_t* uc4_stars;
  };
  // A file being read afresh: its entry and the later passes' stars gathered
  // since they last went to the cache file.
  struct filing {
    std::unique_ptr<entry> kept;
    std::size_t gathered = 0;  // stars waiting in gathered_
  };

  // The kept copy of the input in `slot`, or null when it must be read afresh.
  entry* kept(std::size_t slot, const std::string& path);
  filing begin_filing(int pass);
  // Delivers the star now when the current pass's window holds it, and files
  // it under every later pass whose window holds it.
  void file_star(filing& f, int pass, std::int32_t mag10, std::uint16_t tag,
                 const star_record& record, delivery& to);
  // Writes the gathered stars to the cache file, grouped by pass.
  void spill(filing& f);
  void finish_filing(filing& f, std::size_t slot, const std::string& path);
  void remove_abandoned_caches() const;
  // Asks for an input that is not kept to be decoded ahead.
  void want(std::size_t slot, const std::string& path, int tycho_file_index, std::int32_t zone);
  // Files the input of `slot` from its copy decoded ahead; false when there
  // is none to take (the file must be read here).
  bool file_decoded(std::size_t slot, const std::string& path, int pass, delivery& to);
  // Appends the kept stars of `pass`.
  void deliver_kept(const entry& e, int pass, delivery& to);
  void deliver(std::uint16_t tag, const std::uint8_t* record, delivery& to);
  void write_block(cache_block& block);
  void write_cache(const std::uint8_t* data, std::size_t size);
  void read_cache(std::int64_t offset, std::uint8_t* data, std::size_t size);

  std::vector<magnitude_window> plan_;
  area_writer& writer_;
  record_type type_;
  std::string temp_parent_;
  std::size_t gather_limit_;
  std::string temp_dir_;
  binary_file file_;  // the cache file, once a star has to be kept
  std::int64_t file_end_ = 0;
  std::int64_t kept_records_ = 0;
  std::int64_t records_read_ = 0;
  std::vector<std::int64_t> low_;  // window bounds of every pass
  std::vector<std::int64_t> high_;
  std::vector<std::unique_ptr<entry>> entries_;  // by slot: Tycho-2 files, then zones
  file_identity now_;  // an input as it is now, kept to reuse its path's storage
  // The blocks of every pass, and the one of each pass that still takes
  // slices (no_block when there is none).
  static constexpr std::size_t no_block = static_cast<std::size_t>(-1);
  std::size_t block_limit_;  // a block is written once it holds this many bytes
  std::vector<cache_block> blocks_;
  std::vector<std::size_t> open_block_;
  std::vector<std::vector<std::uint8_t>> spare_bytes_;  // storage of written blocks
  std::vector<std::uint8_t> buffer_;                    // the written block read back last
  std::size_t loaded_block_ = no_block;
  // Stars of later passes waiting for the cache file, by pass; they belong
  // to the one file being read afresh.
  std::vector<std::vector<cached_star>> gathered_;
  std::unique_ptr<read_ahead> ahead_;
};

}  // namespace star290
