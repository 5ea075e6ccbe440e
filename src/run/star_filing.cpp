#include "run/star_filing.h"

#include <algorithm>

namespace star290 {

star_filing::star_filing(const std::vector<magnitude_window>& plan, std::size_t gather_limit,
                         block_store& store, area_writer& writer)
    : gather_limit_(gather_limit), store_(store), writer_(writer), gathered_(plan.size()) {
  for (const magnitude_window& window : plan) {
    low_.push_back(window.low_bound());
    high_.push_back(window.high_bound());
  }
}

void star_filing::begin(int pass, star_delivery& to) {
  for (std::vector<cached_star>& stars : gathered_) stars.clear();
  gathered_count_ = 0;
  pass_ = pass;
  to_ = &to;
  kept_ = std::make_unique<kept_input>();
  kept_->first_pass = pass + 1;
  kept_->slices.resize(gathered_.size() - static_cast<std::size_t>(pass) - 1);
}

void star_filing::file(const decoded_star& star) {
  // Windows move up pass by pass: the first that can hold the star is the
  // first whose upper bound reaches it.
  const auto first = std::lower_bound(high_.begin() + pass_, high_.end(), std::int64_t{star.mag10});
  for (auto p = static_cast<std::size_t>(first - high_.begin()); p < high_.size(); ++p) {
    if (low_[p] >= star.mag10) break;
    if (high_[p] < star.mag10) continue;
    if (p == static_cast<std::size_t>(pass_)) {
      deliver(writer_, *to_, star.tag, star.record.data());
      continue;
    }
    gathered_[p].push_back({star.tag, star.record.bytes});
    if (++gathered_count_ >= gather_limit_) spill();
  }
}

bool star_filing::take(const decoded_star& star) {
  file(star);
  return true;
}

void star_filing::take_all(const std::vector<decoded_star>& stars) {
  for (const decoded_star& star : stars) file(star);
}

void star_filing::spill() {
  for (auto p = static_cast<std::size_t>(kept_->first_pass); p < gathered_.size(); ++p) {
    std::vector<cached_star>& stars = gathered_[p];
    if (stars.empty()) continue;
    kept_->slices[p - static_cast<std::size_t>(kept_->first_pass)].push_back(
        store_.add_slice(p, stars));
    kept_records_ += static_cast<std::int64_t>(stars.size());
    stars.clear();
  }
  gathered_count_ = 0;
}

std::unique_ptr<kept_input> star_filing::finish() {
  spill();
  return std::move(kept_);
}

}  // namespace star290
