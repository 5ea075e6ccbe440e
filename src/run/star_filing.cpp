#include "run/star_filing.h"

#include <algorithm>

namespace star290 {

star_filing::star_filing(const std::vector<magnitude_window>& plan, record_type type,
                         std::size_t gather_limit)
    : type_(type), gather_limit_(std::max<std::size_t>(gather_limit, 1)), gathered_(plan.size()) {
  for (const magnitude_window& window : plan) {
    low_.push_back(window.low_bound());
    high_.push_back(window.high_bound());
  }
}

void star_filing::begin(int pass) {
  for (std::vector<cached_star>& stars : gathered_) stars.clear();
  now_.clear();
  waiting_ = 0;
  pass_ = pass;
  filed_.clear();
}

void star_filing::file(const decoded_star& star) {
  // Windows move up pass by pass: the first that can hold the star is the
  // first whose upper bound reaches it.
  const auto first = std::lower_bound(high_.begin() + pass_, high_.end(), std::int64_t{star.mag10});
  for (auto p = static_cast<std::size_t>(first - high_.begin()); p < high_.size(); ++p) {
    if (low_[p] >= star.mag10) break;
    if (high_[p] < star.mag10) continue;
    std::vector<cached_star>& to = p == static_cast<std::size_t>(pass_) ? now_ : gathered_[p];
    to.push_back({star.tag, star.record.bytes});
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
  group_by_area(type_, now_, filed_.now, labels_);
  now_.clear();
}

void star_filing::spill() {
  group_now();
  for (std::size_t p = static_cast<std::size_t>(pass_) + 1; p < gathered_.size(); ++p) {
    std::vector<cached_star>& stars = gathered_[p];
    if (stars.empty()) continue;
    const std::size_t at = filed_.bytes.size();
    encode_slice(type_, stars, filed_.bytes);
    filed_.later.push_back(
        {p, at, filed_.bytes.size() - at, static_cast<std::int64_t>(stars.size())});
    stars.clear();
  }
  waiting_ = 0;
}

void star_filing::spill_pass_at_hand() {
  group_now();
  for (std::vector<cached_star>& stars : gathered_) stars.clear();
  waiting_ = 0;
}

}  // namespace star290
