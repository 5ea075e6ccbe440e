#include "run/area_runs.h"

#include <algorithm>
#include <array>
#include <utility>

namespace star290 {

void group_by_area(record_type type, const std::vector<cached_star>& stars, area_runs& out,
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
      out.runs.push_back({static_cast<std::uint16_t>(area), labels[i] != 0, j - i});
      i = j;
    }
    first = end;
  }
  out.stars += static_cast<std::int64_t>(stars.size());
}

void deliver_runs(area_writer& writer, star_delivery& to, record_type type,
                  std::span<const area_run> runs, const std::uint8_t* records) {
  const std::size_t size = record_size(type);
  const std::uint8_t* record = records;
  for (const area_run& run : runs) {
    if (!run.labelled || to.labelled_left_out == nullptr) {
      writer.append_records(run.area, record, run.count);
      to.count(run.count);
      record += std::size_t{run.count} * size;
      continue;
    }
    // The rule is asked again for every labelled star, as it is written.
    for (std::uint32_t i = 0; i < run.count; ++i, record += size) {
      if (!to.admits(label_bit)) continue;
      writer.append(run.area, record);
      to.count();
    }
  }
}

}  // namespace star290
