// The stars one input gives one pass, as the area files take them: grouped
// by area, each area's stars in the order they came.
//
// The area writer keeps every area's records in the order they are
// appended, and nothing else of the order matters: an input's stars grouped
// by area and appended a group at a time leave every area file as appending
// them one by one does. So the stars of an input can be grouped wherever they
// are decoded (on a worker, read_ahead.h), and the run's thread hands whole
// stretches of records to the writer. A stretch holds stars that all carry
// the label or none does, so that the merge rule is asked for each labelled
// star alone, as it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "run/cache_codec.h"
#include "run/star_delivery.h"
#include "stardb/area_format.h"
#include "stardb/area_writer.h"

namespace star290 {

struct area_runs {
  std::vector<area_stretch> runs;       // each area's stars, a stretch at a time
  std::vector<std::uint32_t> labelled;  // the runs whose stars carry the label, ascending
  std::vector<std::uint8_t> records;    // the records of the runs, in run order
  std::int64_t stars = 0;

  bool empty() const { return runs.empty(); }
  void clear() {
    runs.clear();
    labelled.clear();
    records.clear();
    stars = 0;
  }
};

// Groups `stars` (records of `type`, in the order they came) by area and
// appends them to `out` as runs after those it holds: an area's stars in
// `out` stay in the order they were grouped, call after call. `labels` is
// scratch space the caller may keep from call to call.
void group_by_area(record_type type, std::span<const cached_star> stars, area_runs& out,
                   std::vector<std::uint8_t>& labels);

// Which runs of an area_runs to deliver: `count` runs from run `first`,
// whose records begin at byte `first_byte`; `owner` keeps them alive for the
// writer (none: the writer copies them at once).
struct runs_to_deliver {
  const area_runs& runs;
  std::size_t first = 0;
  std::size_t count = 0;
  std::size_t first_byte = 0;
  std::shared_ptr<const void> owner;
};

// Hands the stars of the runs to the writer, each labelled one unless `to`
// leaves it out, and counts them. `left_out` is scratch space.
void deliver_runs(area_writer& writer, star_delivery& to, const runs_to_deliver& which,
                  std::vector<std::uint32_t>& left_out);
// All the runs of `runs`, copied by the writer at once.
void deliver_runs(area_writer& writer, star_delivery& to, const area_runs& runs,
                  std::vector<std::uint32_t>& left_out);

}  // namespace star290
