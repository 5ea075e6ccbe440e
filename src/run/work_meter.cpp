#include "run/work_meter.h"

#include <algorithm>

namespace star290 {
namespace {

// What each kind of work costs, in nanoseconds of CPU time. Measured on
// generated catalogues (bench/generate_catalogue.cpp at scale 0.1: 250 000
// Tycho-2 lines, 50 MB, and a million UCAC4 records, 78 MB; and at scale
// 0.01), converted with standard records by the Release build, the best of
// three runs each: the bytes of each catalogue over its run at no sorting
// (the catalogues' cost_per_byte, read, decoded and filed under its pass);
// the later passes (sorting 0.1 less no sorting) fitted over the records
// they read back, on both catalogues, and over the files and passes, from a
// run of Tycho-2 alone. Only the ratios matter.
constexpr double cached_record_cost = 413;  // kept, read back from the cache and appended
constexpr double cached_file_cost = 6.4e3;  // identified, keys polled, texts shown
constexpr double pass_cost = 0.21e6;        // the pass's records written to the area files

}  // namespace

work_meter::work_meter(int passes, double first_pass_cost, int files_per_pass, bool cached)
    : passes_(passes),
      first_pass_cost_(first_pass_cost),
      files_per_pass_(files_per_pass),
      cached_(cached) {}

void work_meter::file_read(double cost, std::int64_t kept_records) {
  read_cost_ += cost;
  kept_records_ = kept_records;
}

void work_meter::file_from_cache(std::int64_t records) {
  records_read_ += records;
  ++files_from_cache_;
}

void work_meter::pass_done() {
  ++passes_done_;
  if (!cached_) read_cost_ = 0.0;
}

double work_meter::total() const {
  const double passes = static_cast<double>(passes_) * pass_cost;
  if (!cached_) return static_cast<double>(passes_) * first_pass_cost_ + passes;
  const double first = std::max(first_pass_cost_, read_cost_);
  // Until the first pass has ended, the later passes' records are what the
  // cache keeps so far, scaled up to the whole first pass.
  double later_records = static_cast<double>(kept_records_);
  if (passes_done_ == 0)
    later_records = read_cost_ > 0.0 ? later_records * first / read_cost_ : 0.0;
  return first + later_records * cached_record_cost +
         static_cast<double>(passes_ - 1) * files_per_pass_ * cached_file_cost + passes;
}

double work_meter::share() {
  if (passes_done_ >= passes_) return shown_ = 1.0;
  double done = static_cast<double>(passes_done_) * pass_cost;
  if (!cached_) {
    done += static_cast<double>(passes_done_) * first_pass_cost_ + read_cost_;
  } else if (passes_done_ == 0) {
    done += read_cost_;
  } else {
    done += std::max(first_pass_cost_, read_cost_) +
            static_cast<double>(records_read_) * cached_record_cost +
            static_cast<double>(files_from_cache_) * cached_file_cost;
  }
  // The end is shown only at the end, and an estimate that grows never moves
  // the share back.
  shown_ = std::max(shown_, std::min(done / total(), 0.999));
  return shown_;
}

}  // namespace star290
