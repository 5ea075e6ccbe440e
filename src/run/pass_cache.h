// The pass cache: every input file is read and decoded once per run.
//
// The first time a run reads an input file, each of its stars is decoded by
// its catalogue's decoder (at the run's epoch) into its finished record, its
// area and whether it carries the label, and filed under every pass whose
// magnitude window holds it (star_filing.h): the stars of the pass at hand
// are written at once, the later passes' stars are kept in blocks of a cache
// file in a temporary folder (block_store.h, cache_folder.h), so that a later
// pass reads only its own slices. A file whose path, size, modification time
// or identity changed since is read afresh (kept_inputs.h), and a file that
// cannot be read is tried again in every pass, so every pass sees what
// re-reading would. While one input is appended, the inputs after it in the
// sweep order, in this pass and the next, are prepared on other threads
// (read_ahead.h), as the settings foresee them.
//
// The stars go to an area_writer, which keeps each area's records in the
// order they come and writes them at the end of the pass (and before a pause
// or a stop), so every area file gets exactly the records, in exactly the
// order, that re-reading gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "numbers/magnitude_window.h"
#include "run/area_runs.h"
#include "run/block_store.h"
#include "run/cache_folder.h"
#include "run/catalogue_list.h"
#include "run/kept_inputs.h"
#include "run/read_ahead.h"
#include "run/run_settings.h"
#include "run/star_delivery.h"
#include "run/star_filing.h"
#include "stardb/area_writer.h"

namespace star290 {

class pass_cache {
 public:
  // plan: the windows of the run's passes, in order; the inputs are those of
  // `catalogues`, decoded at `epoch` into records of `type`. The temporary
  // folder is made inside temp_parent when the first block is written. At
  // most gather_limit stars (14 bytes each) wait in memory for the blocks; a
  // file with more than ahead_limit stars is not prepared ahead.
  pass_cache(std::vector<magnitude_window> plan, std::span<const run_catalogue> catalogues,
             double epoch, record_type type, std::string temp_parent, area_writer& writer,
             std::size_t gather_limit, std::size_t ahead_limit);
  ~pass_cache();  // stops the read-ahead, then removes the temporary folder
  pass_cache(const pass_cache&) = delete;
  pass_cache& operator=(const pass_cache&) = delete;

  // Writes the stars of `input` in pass `pass` (0-based), its file found in
  // `folder`, as reading it would: through `to`, which counts them and may
  // leave labelled ones out. `settings` as they stand now foresee what comes
  // next. The problem when the file could not be read.
  read_problem convert(int pass, input_id input, const std::string& folder,
                       const run_settings& settings, star_delivery& to);

  // What the decoder left out of the input just converted, when it was read
  // from disk; nothing when it came from the cache.
  const read_shortfall& last_shortfall() const { return shortfall_; }

  // What the later passes read back: records, and the runs the writer is
  // handed them in (each area's stars of an input, cut where the label comes
  // or goes).
  struct read_back {
    std::int64_t records = 0;
    std::int64_t runs = 0;
  };
  // Kept for the later passes, and read back so far (for progress); and the
  // later passes' visits of a kept input that deliver stars (an input with
  // stars in a pass, once for that pass).
  const read_back& kept_for_later() const { return kept_for_later_; }
  const read_back& read_so_far() const { return read_so_far_; }
  std::int64_t kept_slices() const { return kept_slices_; }
  // How many inputs of catalogue `catalogue`, of `bytes` each, the first
  // pass decodes side by side at most.
  int side_by_side(std::size_t catalogue, std::int64_t bytes) const;

 private:
  read_problem read_afresh(sweep_place here, const std::string& path, star_delivery& to);
  void deliver_kept(sweep_place here, const kept_input& kept, star_delivery& to);
  // Writes the stars of the pass at hand that `filed` holds and keeps its
  // later slices in the blocks, noted in `kept`; `filed` is emptied. With
  // hand_over, the stars move to the writer as they are; else it copies them
  // at once (filed is to be filled again).
  void keep_filed(filed_stars& filed, kept_input& kept, star_delivery& to, bool hand_over = false);
  std::vector<slice_place> places_of(const kept_input& kept, int pass) const;
  // Asks the read-ahead for what comes after `here`.
  void plan_ahead(sweep_place here, const run_settings& settings);
  // Asks for the stretch being gathered; the jobs that makes, 0 or 1.
  std::size_t ask_for_stretch();
  sweep_place after(sweep_place place) const;

  std::span<const run_catalogue> catalogues_;
  int passes_;
  record_type type_;
  area_writer& writer_;
  double epoch_;
  // Inputs read afresh and stretches asked for ahead, at most: a few more
  // than the workers, each a worker's while.
  std::size_t ahead_jobs_;
  read_back kept_for_later_;
  read_back read_so_far_;
  std::int64_t kept_slices_ = 0;
  std::uint64_t kept_serials_ = 0;
  read_shortfall shortfall_;
  // Where planning ahead goes on, and the settings it foresaw with.
  sweep_place frontier_;
  std::vector<std::pair<bool, std::string>> foreseen_;
  // Kept inputs foreseen and not asked for yet: the stretch being gathered.
  std::vector<kept_place> stretch_;
  std::int64_t stretch_work_ = 0;
  // The stretch the run is appending from, and its next input's part.
  std::shared_ptr<const prepared_stretch> taken_;
  std::size_t next_part_ = 0;
  std::vector<std::uint32_t> left_out_;  // scratch for deliver_runs
  // Declared in the order they are needed, so that they go in reverse: the
  // read-ahead's workers stop before anything else, the cache file is
  // closed before its folder goes.
  cache_folder folder_;
  block_store store_;
  kept_inputs kept_;
  star_filing filing_;
  // Buffers of prepared stars handed back once written, for the workers;
  // shared with what the writer lets go of last.
  std::shared_ptr<spare_buffers> spares_;
  std::unique_ptr<read_ahead> ahead_;
};

}  // namespace star290
