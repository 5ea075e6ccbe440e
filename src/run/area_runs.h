// The stars one input gives one pass, as the area files take them: grouped
// by area, each area's stars in the order they came.
//
// The area writer keeps every area's records in the order they are
// appended, and nothing else of the order matters: an input's stars grouped
// by area and appended a group at a time leave every area file as appending
// them one by one does. So the stars of an input can be grouped wherever they
// are decoded (on a worker, read_ahead.h), and the run's thread appends whole
// stretches of records. A stretch holds stars that all carry the label or
// none does, so that the merge rule is asked for each labelled star alone, as
// it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "run/cache_codec.h"
#include "run/star_delivery.h"
#include "stardb/area_format.h"
#include "stardb/area_writer.h"

namespace star290 {

// A stretch of one area's stars, back to back.
struct area_run {
  std::uint16_t area = 0;  // an index into area_names
  bool labelled = false;   // every star of it carries the label, or none does
  std::uint32_t count = 0;
};

struct area_runs {
  std::vector<area_run> runs;
  std::vector<std::uint8_t> records;  // the records of the runs, in run order
  std::int64_t stars = 0;

  bool empty() const { return runs.empty(); }
  void clear() {
    runs.clear();
    records.clear();
    stars = 0;
  }
};

// Groups `stars` (records of `type`, in the order they came) by area and
// appends them to `out` as runs after those it holds: an area's stars in
// `out` stay in the order they were grouped, call after call. `labels` is
// scratch space the caller may keep from call to call.
void group_by_area(record_type type, const std::vector<cached_star>& stars, area_runs& out,
                   std::vector<std::uint8_t>& labels);

// Appends the stars of `runs`, whose records lie back to back at `records`,
// through the writer, each labelled one unless `to` leaves it out, and
// counts them.
void deliver_runs(area_writer& writer, star_delivery& to, record_type type,
                  std::span<const area_run> runs, const std::uint8_t* records);
inline void deliver_runs(area_writer& writer, star_delivery& to, record_type type,
                         const area_runs& runs) {
  deliver_runs(writer, to, type, runs.runs, runs.records.data());
}

}  // namespace star290
