#include "run/work_meter.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace star290 {
namespace {

// A catalogue's own pace replaces the one foreseen for it once this share of
// its bytes has been read.
constexpr double learnt_share = 0.05;
// Seconds of a catalogue's reading its pace is measured over, at least: with
// a worker a core the files come steadily, and the first second is a third
// of a whole catalogue's reading.
constexpr double least_span = 0.3;

// What the later passes take on the machine the program is developed on,
// until they run and show their own pace: a record read back from the cache
// and appended, and an input file visited (identified, keys polled, progress
// told) with its share of its pass's end (the pass's records written to the
// 290 area files). A file costs about 7.5 us: the later passes of generated
// and dealt catalogues (bench/generate_catalogue.cpp) of 1.1 million UCAC4
// records, 157,662 files visited, take 1.0 to 1.3 s at sorting 0.1, a third
// of it the stat that tells a changed file. A record costs the rest of the
// 3.4 to 5 s the later passes of the full-size catalogues take (113 to 116
// million records) with the workers preparing the kept stars and the writers
// copying them, on 15 cores otherwise idle. The first pass's pace, which
// depends far more on the disk and on the cores free to decode, is measured
// in every run and never stands in for them.
constexpr double later_record_seconds = 25e-9;
constexpr double later_file_seconds = 7.5e-6;

// A run younger than this, or with less done, has not shown its pace.
constexpr double pace_seconds = 2.0;
constexpr double pace_share = 0.001;

}  // namespace

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

work_meter::work_meter(int passes, const std::vector<catalogue_work>& catalogues,
                       int files_per_pass, bool cached, double begun, clock now)
    : now_(now ? std::move(now) : clock(steady_seconds)),
      start_(begun),
      passes_(passes),
      files_per_pass_(files_per_pass),
      cached_(cached) {
  for (const catalogue_work& c : catalogues) {
    catalogue_pace& pace = catalogues_.emplace_back();
    pace.cost_per_byte = c.cost_per_byte;
    pace.record_bytes = c.record_bytes;
    pace.total_bytes = static_cast<double>(c.bytes);
  }
}

void work_meter::file_read(std::size_t catalogue, std::int64_t bytes, std::int64_t kept_records) {
  const double at = now_() - start_;
  catalogue_pace& read = catalogues_[catalogue];
  read.read_bytes += static_cast<double>(bytes);
  read.kept += kept_records - kept_records_;
  kept_records_ = kept_records;
  // The time since the file before belongs to this one; the run's first file
  // also carries the run's setup, and waits while reading ahead begins.
  if (last_read_ >= 0.0) {
    const catalogue_pace::mark last = read.marks.back();
    read.marks.push_back(
        {last.seconds + (at - last_read_), last.bytes + static_cast<double>(bytes)});
  }
  last_read_ = at;
}

void work_meter::file_from_cache(std::int64_t records) {
  records_read_ += records;
  ++files_from_cache_;
  const double at = now_() - start_;
  const double r = static_cast<double>(records);
  const double seconds = at - last_from_cache_;
  last_from_cache_ = at;
  // The files of the latest pass or so count most: the records of the faint
  // passes were seen to cost a quarter more each than those of the bright.
  const double keep = files_per_pass_ > 0 ? std::exp2(-1.0 / files_per_pass_) : 1.0;
  later_.files = later_.files * keep + 1.0;
  later_.records = later_.records * keep + r;
  later_.records_squared = later_.records_squared * keep + r * r;
  later_.seconds = later_.seconds * keep + seconds;
  later_.records_by_seconds = later_.records_by_seconds * keep + r * seconds;
}

void work_meter::pass_done() {
  ++passes_done_;
  if (passes_done_ == 1) last_from_cache_ = now_() - start_;
  if (!cached_) {
    for (catalogue_pace& c : catalogues_) c.read_bytes = 0.0;
  }
}

double work_meter::measured(std::size_t which) const {
  // Its own pace over the latest half of its bytes read, and at least
  // `least_span` of its time (files read ahead come in bunches); none before
  // it has taken that long.
  const auto& marks = catalogues_[which].marks;
  const catalogue_pace::mark last = marks.back();
  if (last.seconds < least_span || last.bytes <= 0.0) return -1.0;
  // Marks only grow in seconds and bytes: the base is the last one of the
  // prefix that lies far enough back, found by halving (a re-reading run
  // has a mark for every file of every pass).
  const auto beyond = std::partition_point(marks.begin(), marks.end(), [&](const auto& m) {
    return m.bytes <= last.bytes / 2.0 && last.seconds - m.seconds >= least_span;
  });
  const auto base = beyond == marks.begin() ? marks.front() : *(beyond - 1);
  return (last.seconds - base.seconds) / (last.bytes - base.bytes);
}

double work_meter::pace_of(std::size_t which) const {
  // Foreseen from the first other catalogue that has shown its pace.
  double foreseen = -1.0;
  for (std::size_t other = 0; other < catalogues_.size() && foreseen < 0.0; ++other) {
    if (other == which) continue;
    const double theirs = measured(other);
    if (theirs >= 0.0)
      foreseen = theirs * catalogues_[which].cost_per_byte / catalogues_[other].cost_per_byte;
  }
  const double own = measured(which);
  if (own < 0.0) return foreseen;
  if (foreseen < 0.0) return own;
  const double total = catalogues_[which].total_bytes;
  const double learnt =
      total > 0.0 ? std::min(catalogues_[which].marks.back().bytes / (total * learnt_share), 1.0)
                  : 1.0;
  return (1.0 - learnt) * foreseen + learnt * own;
}

double work_meter::pace_now(std::size_t which, double elapsed) const {
  const double pace = pace_of(which);
  if (pace >= 0.0) return pace;
  // Before any pace is known (only the first file read), the run's own pace
  // so far, its setup included.
  double read = 0.0;
  for (const catalogue_pace& c : catalogues_) read += c.read_bytes * c.cost_per_byte;
  return read > 0.0 ? elapsed / read * catalogues_[which].cost_per_byte : 0.0;
}

double work_meter::bytes_read() const {
  double read = 0.0;
  for (const catalogue_pace& c : catalogues_) read += c.read_bytes;
  return read;
}

double work_meter::read_left(double elapsed) const {
  double left = 0.0;
  for (std::size_t c = 0; c < catalogues_.size(); ++c) {
    left += std::max(catalogues_[c].total_bytes - catalogues_[c].read_bytes, 0.0) *
            pace_now(c, elapsed);
  }
  return left;
}

double work_meter::whole_pass(double elapsed) const {
  double seconds = 0.0;
  for (std::size_t c = 0; c < catalogues_.size(); ++c)
    seconds += catalogues_[c].total_bytes * pace_now(c, elapsed);
  return seconds;
}

double work_meter::foreseen_later(double records, double files) const {
  return records * later_record_seconds + files * later_file_seconds;
}

double work_meter::later_records() const {
  // Each catalogue's kept records scaled up to all its bytes; one not read
  // yet keeps as many records per record's bytes as the first other one
  // read.
  double records = 0.0;
  for (const catalogue_pace& own : catalogues_) {
    if (own.read_bytes > 0.0) {
      records += static_cast<double>(own.kept) * std::max(own.total_bytes / own.read_bytes, 1.0);
      continue;
    }
    for (const catalogue_pace& other : catalogues_) {
      if (&other == &own || other.read_bytes <= 0.0) continue;
      if (own.record_bytes > 0.0) {
        records += static_cast<double>(other.kept) / other.read_bytes * other.record_bytes /
                   own.record_bytes * own.total_bytes;
      }
      break;
    }
  }
  return records;
}

double work_meter::seconds_left_now(double elapsed) const {
  if (!cached_) {
    // Every pass reads every file: the pace so far holds for the rest. With
    // nothing to read, the passes themselves are the work.
    const int passes_ahead = passes_ - passes_done_ - 1;
    const double pass = whole_pass(elapsed);
    if (pass <= 0.0 && bytes_read() <= 0.0) {
      if (passes_done_ == 0) return -1.0;
      return elapsed / passes_done_ * (passes_ - passes_done_);
    }
    return read_left(elapsed) + passes_ahead * pass;
  }
  const double later_passes = static_cast<double>(passes_ - 1);
  const double later_files = later_passes * files_per_pass_;
  if (passes_done_ == 0) {
    if (bytes_read() <= 0.0) return -1.0;
    return read_left(elapsed) + foreseen_later(later_records(), later_files);
  }
  return later_left();
}

double work_meter::later_left() const {
  const double later_passes = static_cast<double>(passes_ - 1);
  const double records_left = std::max(static_cast<double>(kept_records_ - records_read_), 0.0);
  const double files_left =
      std::max(later_passes * files_per_pass_ - static_cast<double>(files_from_cache_), 0.0);
  double record_cost = later_record_seconds;
  double file_cost = later_file_seconds;
  const cost_fit& f = later_;
  if (f.files <= 0.0 || later_passes <= 0.0)
    return record_cost * records_left + file_cost * files_left;
  // The line through the files seen, where their records differ enough to
  // tell the two costs apart; else the foreseen costs scaled alike to the
  // time they took.
  double record_fit = -1.0;
  double file_fit = -1.0;
  const double spread = f.files * f.records_squared - f.records * f.records;
  if (f.files >= 2.0 && spread > 0.01 * f.files * f.records_squared) {
    record_fit = (f.files * f.records_by_seconds - f.records * f.seconds) / spread;
    file_fit = (f.seconds - record_fit * f.records) / f.files;
    if (record_fit < 0.0) {
      record_fit = 0.0;
      file_fit = f.seconds / f.files;
    } else if (file_fit < 0.0) {
      file_fit = 0.0;
      record_fit = f.seconds / f.records;
    }
  } else {
    const double foreseen = foreseen_later(f.records, f.files);
    const double scale = foreseen > 0.0 ? f.seconds / foreseen : 1.0;
    record_fit = scale * record_cost;
    file_fit = scale * file_cost;
  }
  // Each learnt cost replaces the foreseen one as its work is seen: a file's
  // over half a pass of files, a record's over a fifth of the records, as the
  // few records of the bright passes tell little of the many faint ones.
  const double fifth_of_records = static_cast<double>(kept_records_) / 5.0;
  const double records_learnt =
      fifth_of_records > 0.0 ? std::min(static_cast<double>(records_read_) / fifth_of_records, 1.0)
                             : 1.0;
  const double files_learnt =
      files_per_pass_ > 0
          ? std::min(static_cast<double>(files_from_cache_) / (files_per_pass_ / 2.0), 1.0)
          : 1.0;
  record_cost += records_learnt * (record_fit - record_cost);
  file_cost += files_learnt * (file_fit - file_cost);
  return record_cost * records_left + file_cost * files_left;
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
