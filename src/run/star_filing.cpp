/*
 * Sorts each star by magnitude into the pass at hand or the later ones, which wait in separate
 * lists. begin() comes before an input's first star, as it resets those lists and the label memory
 * that run counting relies on. A full gather spills by itself; one last spill() is needed for the
 * remainder.
 */
#include "run/star_filing.h"

#include <algorithm>
#include <span>

namespace star290 {

star_filing::star_filing(const std::vector<magnitude_window>& plan, record_type type,
                         std::size_t gather_limit)
    : type_(type),
      gather_limit_(std::max<std::size_t>(gather_limit, 1)),
      last_label_(plan.size() * area_names.size(), 0) {
  for (const magnitude_window& window : plan) {
    low_.push_back(window.low_bound());
    high_.push_back(window.high_bound());
  }
}

void star_filing::begin(int pass) {
  later_.clear();
  later_pass_.clear();
  now_.clear();
  waiting_ = 0;
  pass_ = pass;
  filed_.clear();
  std::fill(last_label_.begin(), last_label_.end(), std::uint8_t{0});
}

void star_filing::file(const decoded_star& star) {
  // Windows move up pass by pass: the first that can hold the star is the
  // first whose upper bound reaches it.
  const auto first = std::lower_bound(high_.begin() + pass_, high_.end(), std::int64_t{star.mag10});
  for (auto p = static_cast<std::size_t>(first - high_.begin()); p < high_.size(); ++p) {
    // A window holds low < mag10 <= high: of the windows 50 to 60 and 60 to 70, a star of 60
    // belongs to the first alone.
    if (low_[p] >= star.mag10) break;
    if (high_[p] < star.mag10) continue;
    if (p == static_cast<std::size_t>(pass_)) {
      now_.push_back({star.tag, star.record.bytes});
    } else {
      later_.push_back({star.tag, star.record.bytes});
      later_pass_.push_back(static_cast<std::uint32_t>(p));
    }
    // Counts filings, not stars: a star held by two windows adds two, and a spill may fall between
    // them.
    if (++waiting_ >= gather_limit_) {
      spill();
      if (on_spill) on_spill();
    }
  }
}

bool star_filing::take(const decoded_star& star) {
  file(star);
  return true;
}

void star_filing::group_now() {
  if (spares != nullptr && !now_.empty() && filed_.now.records.capacity() == 0)
    filed_.now.records = spares->take();
  group_by_area(type_, now_, filed_.now, labels_);
  now_.clear();
}

void star_filing::spill() {
  group_now();
  if (!later_.empty()) {
    if (spares != nullptr && filed_.bytes.capacity() == 0) filed_.bytes = spares->take();
    // A counting sort by pass, stable, so each pass's slice keeps the order
    // the stars came in.
    std::vector<std::uint32_t> next(high_.size() + 1, 0);
    // With three passes and stars of passes 2, 1, 2, the sums give 0, 0, 1, 3: pass 1 starts at 0,
    // pass 2 at 1, and the last entry is the end.
    for (const std::uint32_t p : later_pass_) ++next[p + 1];
    for (std::size_t p = 1; p < next.size(); ++p) next[p] += next[p - 1];
    // Kept apart because placing the stars advances `next`, while the slices still need the
    // starts.
    const std::vector<std::uint32_t> first = next;
    by_pass_.resize(later_.size());
    for (std::size_t i = 0; i < later_.size(); ++i) {
      by_pass_[next[later_pass_[i]]++] = later_[i];
      note_run(later_pass_[i], later_[i].tag);
    }
    for (std::size_t p = static_cast<std::size_t>(pass_) + 1; p < high_.size(); ++p) {
      const std::span<const cached_star> stars(by_pass_.data() + first[p], first[p + 1] - first[p]);
      if (stars.empty()) continue;
      // An offset rather than a pointer, as the buffer may move while it grows.
      const std::size_t at = filed_.bytes.size();
      encode_slice(type_, stars, filed_.bytes);
      filed_.later.push_back(
          {p, at, filed_.bytes.size() - at, static_cast<std::int64_t>(stars.size())});
    }
    later_.clear();
    later_pass_.clear();
  }
  waiting_ = 0;
}

void star_filing::note_run(std::uint32_t pass, std::uint16_t tag) {
  // Outlives a spill, so a run that goes on into the next slice is counted once. Stars of one area
  // without, with, with and without the label make three runs.
  std::uint8_t& last = last_label_[pass * area_names.size() + (tag & ~label_bit)];
  const std::uint8_t label = (tag & label_bit) != 0 ? 2 : 1;
  if (last == label) return;
  last = label;
  ++filed_.later_runs;
}

// The dropped stars never reach note_run, so later_runs still matches the slices already encoded.
void star_filing::spill_pass_at_hand() {
  group_now();
  later_.clear();
  later_pass_.clear();
  waiting_ = 0;
}

}  // namespace star290
