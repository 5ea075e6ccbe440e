// An input's stars grouped by area and appended a stretch at a time: every
// area file gets the records it gets one by one, and the merge rule is asked
// for each labelled star as it is written, and for no other.
#include "run/area_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace star290 {
namespace {

using bytes = std::vector<std::uint8_t>;
using testing::read_bytes;
using testing::temp_dir;
using testing::write_bytes;

constexpr record_type type = record_type::short_record;

// Star n of a test in area `area`: every byte of its record tells which it is.
cached_star star(int n, std::uint16_t area, bool labelled = false) {
  cached_star s;
  s.tag = static_cast<std::uint16_t>(area | (labelled ? label_bit : 0));
  s.record.fill(static_cast<std::uint8_t>(n));
  return s;
}

TEST(AreaRuns, GroupKeepsEachAreasOrderAndCutsWhereTheLabelChanges) {
  const std::vector<cached_star> stars = {star(1, 7),       star(2, 3),      star(3, 7, true),
                                          star(4, 7, true), star(5, 3),      star(6, 7),
                                          star(7, 289),     star(8, 0, true)};
  area_runs runs;
  std::vector<std::uint8_t> labels;
  group_by_area(type, stars, runs, labels);
  // A second call goes behind the first, area by area.
  const std::vector<cached_star> more = {star(9, 7), star(10, 3, true)};
  group_by_area(type, more, runs, labels);

  const std::vector<std::tuple<int, bool, int>> want = {
      {0, true, 1},  {3, false, 2},   {7, false, 1}, {7, true, 2},
      {7, false, 1}, {289, false, 1}, {3, true, 1},  {7, false, 1}};
  std::vector<std::tuple<int, bool, int>> got;
  for (std::size_t i = 0; i < runs.runs.size(); ++i) {
    const bool labelled =
        std::find(runs.labelled.begin(), runs.labelled.end(), i) != runs.labelled.end();
    got.emplace_back(runs.runs[i].area, labelled, runs.runs[i].count);
  }
  EXPECT_EQ(got, want);
  // The records follow the runs: 8 | 2 5 | 1 | 3 4 | 6 | 7 | 10 | 9.
  std::vector<int> order;
  for (std::size_t at = 0; at < runs.records.size(); at += record_size(type))
    order.push_back(runs.records[at]);
  EXPECT_EQ(order, (std::vector<int>{8, 2, 5, 1, 3, 4, 6, 7, 10, 9}));
  EXPECT_EQ(runs.stars, 10);
}

class AreaRunsDelivered : public ::testing::Test {
 protected:
  AreaRunsDelivered() {
    for (const std::string& name : area_names) write_bytes(files_.path_of(name), header_);
  }
  bytes file(std::uint16_t area) const { return read_bytes(files_.path_of(area_names[area])); }
  // The header and the records of stars `numbers`.
  bytes with(const std::vector<int>& numbers) const {
    bytes want = header_;
    for (int n : numbers) want.insert(want.end(), record_size(type), static_cast<std::uint8_t>(n));
    return want;
  }

  temp_dir dir_;
  area_file_set files_{dir_.path().string(), "t_"};
  bytes header_ = bytes(header_size, 'h');
};

TEST_F(AreaRunsDelivered, WritesWhatTheRuleAdmitsAndAsksItForEachLabelledStar) {
  std::vector<cached_star> stars;
  for (int n = 1; n <= 6; ++n) stars.push_back(star(n, 5, n % 2 == 0));
  stars.push_back(star(7, 100));
  area_runs runs;
  std::vector<std::uint8_t> labels;
  group_by_area(type, stars, runs, labels);

  std::int32_t stars_done = 10;
  std::int32_t uc4_stars = 0;
  int asked = 0;
  // Labelled stars 2, 4 and 6: the rule leaves out the first and the third.
  const std::function<bool()> left_out = [&] { return ++asked != 2; };
  star_delivery to{stars_done, &uc4_stars, &left_out};
  {
    // Handed over with an owner, to writers on other threads.
    area_writer writer(files_, type, 2);
    const auto owner = std::make_shared<area_runs>(runs);
    std::vector<std::uint32_t> scratch;
    deliver_runs(writer, to, {*owner, 0, owner->runs.size(), 0, owner}, scratch);
    writer.flush();
  }
  EXPECT_EQ(asked, 3);
  EXPECT_EQ(stars_done, 15);
  EXPECT_EQ(uc4_stars, 5);
  EXPECT_EQ(file(5), with({1, 3, 4, 5}));
  EXPECT_EQ(file(100), with({7}));
}

}  // namespace
}  // namespace star290
