#include "run/work_meter.h"

#include <algorithm>
#include <chrono>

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
// until they run and show their own costs: an input file visited
// (identified, keys polled, progress told) with its share of its pass's end,
// a visit that delivers stars (a stretch of the cache read back and handed
// to the writers) more, a record read back and appended, and a run of
// records (an area's stars of an input, handed to the writer as one). Fitted
// through every pass of 32 runs, generated and dealt catalogues
// (bench/generate_catalogue.cpp) of 1.1 million and 113.8 million UCAC4
// records at sorting 0.1, on 15 cores otherwise idle, in two hours: a visit
// 4 to 7 us (157,662 of them), a visit with stars about 5 us more (63,000 to
// 104,000 of them), a UCAC4 record 7 to 22 ns (the same catalogue a record
// twice as dear in one hour as in another, dealt catalogues dearer than
// generated ones), a Tycho-2 record from tens to hundreds of ns. So each
// catalogue's record has a cost of its own, and the costs are fitted again
// as each later pass ends. The first pass's pace, which depends far more on
// the disk and on the cores free to decode, is measured in every run and
// never stands in for them. Much of what made the dealt catalogues' records
// dearer is their runs: a dealt zone's stars of a pass fall in every area a
// few at a time, a generated zone's in the areas along its band, so the
// writer is handed a run every 7 records of a dealt catalogue and every 48
// of a generated one. Fitted over both kinds together on two cores (one
// writer), once reading ahead no longer mapped new buffers: a record 16 ns
// and a run 72 ns (a generated catalogue's record then costs 17 ns all told,
// a dealt one's 26 ns; fitted alone, 12 to 15 ns and 15 to 26 ns). A record
// and a run are the run's to read back and hand over, then a writer's to
// copy and write: with the three writers of 15 cores a record took half as
// long as with the one writer of four cores, so a quarter of each is the
// run's and the rest is shared among the writers.
constexpr double later_record_seconds = 4e-9;
constexpr double later_written_record_seconds = 12e-9;
constexpr double later_run_seconds = 18e-9;
constexpr double later_written_run_seconds = 54e-9;
constexpr double later_file_seconds = 7.5e-6;
constexpr double later_stars_visit_seconds = 5e-6;
// How much a later pass counts in the fit beside the one after it: the
// costs follow the latest few passes (the faint passes' records were seen
// to cost a quarter more each than the bright passes').
constexpr double later_pass_weight = 0.7;
// How much the foreseen costs count in that fit, in typical later passes,
// beside the latest passes' 1 / (1 - later_pass_weight): they hold a cost no
// pass has shown yet (a record's in the bright passes), and the two visits'
// costs apart where the passes' work hardly tells them apart (the faint
// passes visit nearly every input with stars).
constexpr double foreseen_weight = 0.3;

// A run younger than this, or with less done, has not shown its pace.
constexpr double pace_seconds = 2.0;
constexpr double pace_share = 0.001;

}  // namespace

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

work_meter::work_meter(int passes, const std::vector<catalogue_work>& catalogues,
                       int files_per_pass, bool cached, int writers, double begun, clock now)
    : now_(now ? std::move(now) : clock(steady_seconds)),
      start_(begun),
      passes_(passes),
      files_per_pass_(files_per_pass),
      cached_(cached),
      record_seconds_(later_record_seconds + later_written_record_seconds / std::max(writers, 1)),
      run_seconds_(later_run_seconds + later_written_run_seconds / std::max(writers, 1)),
      pass_work_(3 + catalogues.size(), 0.0) {
  for (const catalogue_work& c : catalogues) {
    catalogue_pace& pace = catalogues_.emplace_back();
    pace.files = c.files;
    pace.cost_per_byte = c.cost_per_byte / std::max(c.side_by_side, 1);
    pace.record_bytes = c.record_bytes;
    pace.total_bytes = static_cast<double>(c.bytes);
  }
}

void work_meter::file_read(std::size_t catalogue, std::int64_t bytes, kept_work kept) {
  const double at = now_() - start_;
  catalogue_pace& read = catalogues_[catalogue];
  read.read_bytes += static_cast<double>(bytes);
  ++read.files_read;
  read.kept.records += kept.records - kept_.records;
  read.kept.visits_with_stars += kept.visits_with_stars - kept_.visits_with_stars;
  read.kept.runs += kept.runs - kept_.runs;
  kept_ = kept;
  // The time since the file before belongs to this one; the run's first file
  // also carries the run's setup, and waits while reading ahead begins.
  if (last_read_ >= 0.0) {
    const catalogue_pace::mark last = read.marks.back();
    read.marks.push_back(
        {last.seconds + (at - last_read_), last.bytes + static_cast<double>(bytes)});
  }
  last_read_ = at;
}

void work_meter::file_from_cache(std::size_t catalogue, std::int64_t records, std::int64_t runs) {
  ++files_from_cache_;
  runs_read_ += runs;
  pass_work_.back() += static_cast<double>(runs);
  if (records == 0) {
    pass_work_[0] += 1.0;
    return;
  }
  ++visits_with_stars_;
  pass_work_[1] += 1.0;
  pass_work_[2 + catalogue] += static_cast<double>(records);
  catalogues_[catalogue].records_read += records;
}

void work_meter::pass_done() {
  ++passes_done_;
  const double at = now_() - start_;
  if (passes_done_ >= 2) {
    const std::size_t n = pass_work_.size();
    fit_rows_.resize(n * n);
    fit_right_.resize(n);
    const double seconds = at - pass_begun_;
    for (std::size_t i = 0; i < n; ++i) {
      fit_right_[i] = fit_right_[i] * later_pass_weight + pass_work_[i] * seconds;
      for (std::size_t j = 0; j < n; ++j) {
        fit_rows_[i * n + j] =
            fit_rows_[i * n + j] * later_pass_weight + pass_work_[i] * pass_work_[j];
      }
    }
    pass_work_.assign(n, 0.0);
  }
  pass_begun_ = at;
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

double work_meter::foreseen_later(double records, double files, double visits_with_stars,
                                  double runs) const {
  return records * record_seconds_ + runs * run_seconds_ + files * later_file_seconds +
         visits_with_stars * later_stars_visit_seconds;
}

double work_meter::later_records(std::size_t which) const {
  // Its kept records scaled up to all its bytes; one not read yet keeps as
  // many records per record's bytes as the first other one read.
  const catalogue_pace& own = catalogues_[which];
  if (own.read_bytes > 0.0)
    return static_cast<double>(own.kept.records) * std::max(own.total_bytes / own.read_bytes, 1.0);
  for (const catalogue_pace& other : catalogues_) {
    if (&other == &own || other.read_bytes <= 0.0) continue;
    if (own.record_bytes <= 0.0) return 0.0;
    return static_cast<double>(other.kept.records) / other.read_bytes * other.record_bytes /
           own.record_bytes * own.total_bytes;
  }
  return 0.0;
}

double work_meter::later_records() const {
  double records = 0.0;
  for (std::size_t c = 0; c < catalogues_.size(); ++c) records += later_records(c);
  return records;
}

double work_meter::later_runs() const {
  // As many runs a record as it keeps so far; one not read yet as the first
  // other one read.
  double runs = 0.0;
  for (std::size_t c = 0; c < catalogues_.size(); ++c) {
    const catalogue_pace* like = &catalogues_[c];
    for (std::size_t other = 0; like->kept.records == 0 && other < catalogues_.size(); ++other)
      like = &catalogues_[other];
    if (like->kept.records == 0) continue;
    runs += static_cast<double>(like->kept.runs) / static_cast<double>(like->kept.records) *
            later_records(c);
  }
  return runs;
}

double work_meter::later_visits_with_stars() const {
  // Each catalogue's visits with stars scaled up to all its files; one not
  // read yet has as many a file as the first other one read.
  double visits = 0.0;
  for (const catalogue_pace& own : catalogues_) {
    const catalogue_pace* like = &own;
    if (own.files_read == 0) {
      like = nullptr;
      for (const catalogue_pace& other : catalogues_) {
        if (&other != &own && other.files_read > 0) {
          like = &other;
          break;
        }
      }
    }
    if (like == nullptr) continue;
    visits += static_cast<double>(like->kept.visits_with_stars) / like->files_read * own.files;
  }
  return std::min(visits, static_cast<double>(passes_ - 1) * files_per_pass_);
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
    return read_left(elapsed) +
           foreseen_later(later_records(), later_files, later_visits_with_stars(), later_runs());
  }
  return later_left();
}

std::vector<double> work_meter::later_costs() const {
  // The foreseen costs weigh as foreseen_weight later passes of the run's
  // typical work: solved as (A + W) costs = b + W foreseen, W the typical
  // work squared.
  const std::size_t n = pass_work_.size();
  const double later_passes = std::max(static_cast<double>(passes_ - 1), 1.0);
  const double with_stars = static_cast<double>(kept_.visits_with_stars);
  std::vector<double> foreseen(n, record_seconds_);
  std::vector<double> typical(n);
  foreseen[0] = later_file_seconds;
  foreseen[1] = later_file_seconds + later_stars_visit_seconds;
  foreseen[n - 1] = run_seconds_;
  typical[0] = std::max(later_passes * files_per_pass_ - with_stars, 0.0) / later_passes;
  typical[1] = with_stars / later_passes;
  for (std::size_t c = 0; c < catalogues_.size(); ++c)
    typical[2 + c] = static_cast<double>(catalogues_[c].kept.records) / later_passes;
  typical[n - 1] = static_cast<double>(kept_.runs) / later_passes;
  const std::size_t width = n + 1;
  std::vector<double> m(n * width, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    const double weight = foreseen_weight * std::max(typical[i] * typical[i], 1.0);
    if (!fit_rows_.empty()) {
      for (std::size_t j = 0; j < n; ++j) m[i * width + j] = fit_rows_[i * n + j];
      m[i * width + n] = fit_right_[i];
    }
    m[i * width + i] += weight;
    m[i * width + n] += weight * foreseen[i];
  }
  // Gauss-Jordan elimination; the matrix is positive definite, so every
  // pivot is positive and none needs choosing.
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t r = 0; r < n; ++r) {
      if (r == i) continue;
      const double factor = m[r * width + i] / m[i * width + i];
      for (std::size_t j = i; j < width; ++j) m[r * width + j] -= factor * m[i * width + j];
    }
  }
  // A cost below nothing is an artefact of the fit.
  std::vector<double> costs(n);
  for (std::size_t i = 0; i < n; ++i) costs[i] = std::max(m[i * width + n] / m[i * width + i], 0.0);
  return costs;
}

double work_meter::later_left() const {
  const double later_passes = static_cast<double>(passes_ - 1);
  const double files_left =
      std::max(later_passes * files_per_pass_ - static_cast<double>(files_from_cache_), 0.0);
  const double with_stars_left = std::clamp(
      static_cast<double>(kept_.visits_with_stars - visits_with_stars_), 0.0, files_left);
  const std::vector<double> costs = later_costs();
  double left = costs[0] * (files_left - with_stars_left) + costs[1] * with_stars_left;
  for (std::size_t c = 0; c < catalogues_.size(); ++c) {
    const catalogue_pace& of = catalogues_[c];
    left += costs[2 + c] * std::max(static_cast<double>(of.kept.records - of.records_read), 0.0);
  }
  left += costs.back() * std::max(static_cast<double>(kept_.runs - runs_read_), 0.0);
  return left;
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
