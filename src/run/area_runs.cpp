#include "run/area_runs.h"

#include <algorithm>
#include <array>
#include <utility>

namespace star290 {

void group_by_area(record_type type, std::span<const cached_star> stars, area_runs& out,
                   std::vector<std::uint8_t>& labels) {
  if (stars.empty()) return;
  const std::size_t size = record_size(type);
  // Where each area's stars begin among those grouped now: a counting sort,
  // stable, so each area keeps the order they came in.
  std::array<std::uint32_t, area_names.size()> next{};
  for (const cached_star& star : stars) ++next[star.tag & ~label_bit];
  std::array<std::uint32_t, area_names.size()> count = next;
  std::uint32_t at = 0;
  for (std::uint32_t& n : next) at += std::exchange(n, at);

  const std::size_t base = out.records.size();
  out.records.resize(base + stars.size() * size);
  labels.resize(stars.size());
  std::uint8_t* records = out.records.data() + base;
  for (const cached_star& star : stars) {
    const std::uint32_t place = next[star.tag & ~label_bit]++;
    std::copy_n(star.record.data(), size, records + std::size_t{place} * size);
    labels[place] = (star.tag & label_bit) != 0 ? 1 : 0;
  }

  // Each area's stretch, cut where the label comes or goes.
  std::uint32_t first = 0;
  for (std::size_t area = 0; area < count.size(); ++area) {
    const std::uint32_t end = first + count[area];
    for (std::uint32_t i = first; i < end;) {
      std::uint32_t j = i + 1;
      while (j < end && labels[j] == labels[i]) ++j;
      if (labels[i] != 0) out.labelled.push_back(static_cast<std::uint32_t>(out.runs.size()));
      out.runs.push_back({static_cast<std::uint16_t>(area), j - i});
      i = j;
    }
    first = end;
  }
  out.stars += static_cast<std::int64_t>(stars.size());
}

void deliver_runs(area_writer& writer, star_delivery& to, const runs_to_deliver& which,
                  std::vector<std::uint32_t>& left_out) {
  const std::vector<area_stretch>& runs = which.runs.runs;
  const std::vector<std::uint32_t>& labelled = which.runs.labelled;
  left_out.clear();
  std::int64_t written = 0;
  std::uint32_t record = 0;  // the number of the run's first record among those delivered
  auto next_labelled = std::lower_bound(labelled.begin(), labelled.end(), which.first);
  for (std::size_t i = which.first; i < which.first + which.count; ++i) {
    const std::uint32_t count = runs[i].count;
    if (next_labelled != labelled.end() && *next_labelled == i) {
      ++next_labelled;
      // The rule is asked again for every labelled star, as it is written.
      for (std::uint32_t k = 0; k < count; ++k) {
        if (to.admits(label_bit)) {
          ++written;
        } else {
          left_out.push_back(record + k);
        }
      }
    } else {
      written += count;
    }
    record += count;
  }
  to.count(static_cast<std::int32_t>(written));
  writer.append(std::span(runs).subspan(which.first, which.count),
                which.runs.records.data() + which.first_byte, left_out, which.owner);
}

void deliver_runs(area_writer& writer, star_delivery& to, const area_runs& runs,
                  std::vector<std::uint32_t>& left_out) {
  deliver_runs(writer, to, {runs, 0, runs.runs.size(), 0, nullptr}, left_out);
}

}  // namespace star290
