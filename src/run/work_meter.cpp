#include "run/work_meter.h"

#include <algorithm>
#include <chrono>

namespace star290 {
namespace {

// What one byte of each catalogue costs to read, decode and file in the
// first pass, relative to each other (a Tycho-2 line is text to parse):
// the CPU time of each catalogue alone at scale 1, per byte.
constexpr double tycho2_byte_weight = 9.5;
constexpr double ucac4_byte_weight = 6.3;

// What the later passes take on the machine the program is developed on,
// until they run and show their own pace: a record read back from the cache
// and appended, and an input file visited (identified, keys polled, progress
// told) with its share of its pass's end (the pass's records written to the
// 290 area files). Fitted on generated catalogues (bench/generate_catalogue.cpp)
// of 1 and 10 million UCAC4 records at sorting 0.1 and 1; the first pass's
// pace, which depends far more on the disk and on the cores free to decode,
// is measured in every run and never stands in for them.
constexpr double later_record_seconds = 70e-9;
constexpr double later_file_seconds = 12e-6;

// A run younger than this, or with less done, has not shown its pace.
constexpr double pace_seconds = 2.0;
constexpr double pace_share = 0.001;

}  // namespace

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

work_meter::work_meter(int passes, std::int64_t tycho2_bytes, std::int64_t ucac4_bytes,
                       int files_per_pass, bool cached, double begun, clock now)
    : now_(now ? std::move(now) : clock(steady_seconds)),
      start_(begun),
      passes_(passes),
      first_pass_cost_(static_cast<double>(tycho2_bytes) * tycho2_byte_weight +
                       static_cast<double>(ucac4_bytes) * ucac4_byte_weight),
      files_per_pass_(files_per_pass),
      cached_(cached) {}

void work_meter::file_read(std::int64_t bytes, bool tycho2, std::int64_t kept_records) {
  read_cost_ += static_cast<double>(bytes) * (tycho2 ? tycho2_byte_weight : ucac4_byte_weight);
  done_cost_ += static_cast<double>(bytes) * (tycho2 ? tycho2_byte_weight : ucac4_byte_weight);
  if (first_file_end_ < 0.0) {
    first_file_end_ = now_() - start_;
    first_file_cost_ = done_cost_;
  }
  kept_records_ = kept_records;
}

void work_meter::file_from_cache(std::int64_t records) {
  records_read_ += records;
  ++files_from_cache_;
}

void work_meter::pass_done() {
  ++passes_done_;
  if (passes_done_ == 1) first_pass_end_ = now_() - start_;
  if (!cached_) read_cost_ = 0.0;
}

double work_meter::foreseen_later(double records, double files) const {
  return records * later_record_seconds + files * later_file_seconds;
}

double work_meter::read_pace(double elapsed, double done) const {
  // Until the first file has been read, and for the first of the work after
  // it, the pace of all the run so far; then the pace since the first file,
  // without the setup and the first file, which is read before any other is
  // read ahead and takes longest.
  const double since_first = done_cost_ - first_file_cost_;
  if (first_file_end_ < 0.0 || since_first < first_pass_cost_ / 50.0) return elapsed / done;
  return (elapsed - first_file_end_) / since_first;
}

double work_meter::seconds_left_now(double elapsed) const {
  const double per_pass = first_pass_cost_;
  if (!cached_) {
    // Every pass the same work: the pace so far holds for the rest.
    const double done = static_cast<double>(passes_done_) * (per_pass + 1.0) + read_cost_;
    const double total = static_cast<double>(passes_) * (per_pass + 1.0);
    return done > 0.0 ? read_pace(elapsed, done) * (total - done) : -1.0;
  }
  const double later_passes = static_cast<double>(passes_ - 1);
  const double later_files = later_passes * files_per_pass_;
  if (passes_done_ == 0) {
    if (read_cost_ <= 0.0) return -1.0;
    // The first pass's pace, and the later passes foreseen from the records
    // kept so far, scaled up to the whole first pass.
    const double first_left = read_pace(elapsed, read_cost_) * std::max(per_pass - read_cost_, 0.0);
    const double kept = static_cast<double>(kept_records_) * std::max(per_pass / read_cost_, 1.0);
    return first_left + foreseen_later(kept, later_files);
  }
  // The later passes' own pace, learnt as they go: what was foreseen until
  // half a pass of them has run, their measured pace from then on.
  const double foreseen_done =
      foreseen_later(static_cast<double>(records_read_), static_cast<double>(files_from_cache_));
  const double foreseen_all = foreseen_later(static_cast<double>(kept_records_), later_files);
  const double half_pass = later_passes > 0.0 ? foreseen_all / later_passes / 2.0 : 0.0;
  double pace = 1.0;
  if (foreseen_done > 0.0 && half_pass > 0.0) {
    const double learnt = std::min(foreseen_done / half_pass, 1.0);
    pace = (1.0 - learnt) + learnt * (elapsed - first_pass_end_) / foreseen_done;
  }
  return std::max(foreseen_all - foreseen_done, 0.0) * pace;
}

work_done work_meter::reading() {
  if (passes_done_ >= passes_) return {shown_ = 1.0, std::nullopt};
  const double elapsed = now_() - start_;
  const double left = seconds_left_now(elapsed);
  if (elapsed <= 0.0 || left < 0.0) return {shown_, std::nullopt};
  // The end is shown only at the end, and an estimate that grows never moves
  // the share back.
  const double share = elapsed / (elapsed + left);
  shown_ = std::max(shown_, std::min(share, 0.999));
  if (elapsed < pace_seconds || share < pace_share) return {shown_, std::nullopt};
  return {shown_, left};
}

}  // namespace star290
