// How much of a run's work is done, for progress displays: the share grows
// with the time the work takes, not with the files counted.
//
// The first pass reads and decodes every input file and, with the pass
// cache, files every star under its later pass; its work is the bytes read
// from disk (compressed files count as stored). The later passes read the
// cache; their work is the records read back, plus a little for every input
// file visited and for every pass. Rereading, each pass is the first again.
// Each kind of work is weighted by what it costs (work_meter.cpp).
#pragma once

#include <cstdint>

namespace star290 {

class work_meter {
 public:
  // first_pass_cost: what reading all the selected input files costs, their
  // sizes on disk at their catalogues' costs per byte; files_per_pass: their
  // count; cached: whether the later passes read the pass cache.
  work_meter(int passes, double first_pass_cost, int files_per_pass, bool cached);

  // An input file read from disk (every file of the first pass, and of every
  // pass when rereading): what reading it costs, its size on disk at its
  // catalogue's cost per byte, and the records the pass cache now keeps for
  // the later passes (0 when rereading).
  void file_read(double cost, std::int64_t kept_records);
  // An input file of a later pass whose stars came from the pass cache.
  void file_from_cache(std::int64_t records);
  // A pass has ended.
  void pass_done();

  // The share of the run's work done: 0 to 1, never less than before, and
  // 1 only once the last pass has ended.
  double share();

 private:
  double total() const;

  int passes_;
  double first_pass_cost_;  // of all the selected input files
  int files_per_pass_;
  bool cached_;
  int passes_done_ = 0;
  // Of the files read in the current pass when rereading, else in the first.
  double read_cost_ = 0.0;
  std::int64_t kept_records_ = 0;  // for the later passes, as the cache holds them
  std::int64_t records_read_ = 0;  // read back from the cache
  std::int64_t files_from_cache_ = 0;
  double shown_ = 0.0;
};

}  // namespace star290
