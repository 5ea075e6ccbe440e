// The share of the work done that the run reports: it never goes back,
// reaches 1 exactly when the last pass has ended, and grows in the first pass
// with the bytes read from disk, compressed files counted as stored.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "io/path_text.h"
#include "run/conversion_run.h"
#include "run/work_meter.h"
#include "sample/sample_catalogue.h"
#include "support/compress.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"
#include "tycho2/tycho2_catalogue.h"
#include "ucac4/ucac4_catalogue.h"

namespace star290 {
namespace {

namespace fs = std::filesystem;
using testing::fake_host;
using testing::temp_dir;

// A sample catalogue with the southernmost zone real and gzip-compressed, so
// that the zones' sizes differ and one is stored smaller than it reads.
class WorkShare : public ::testing::TestWithParam<read_strategy> {
 protected:
  static void SetUpTestSuite() {
    sample_ = new temp_dir;
    sample::sample_options options;
    options.stars_per_zone = 3;
    options.tycho2_only_stars = 60;
    sample::write_sample_catalogue(sample_->path(), options);
    fs::copy_file(testing::test_data_dir() / "z001", sample_->path() / "ucac4" / "z001",
                  fs::copy_options::overwrite_existing);
    testing::compress_file(sample_->path() / "ucac4" / "z001", false);
  }
  static void TearDownTestSuite() { delete sample_; }

  static fake_host convert(bool tycho2, read_strategy strategy) {
    temp_dir out;
    fake_host h;
    h.settings.tycho2 = tycho2;
    h.settings.tycho2_folder = (sample_->path() / "tycho2").string();
    h.settings.ucac4_folder = (sample_->path() / "ucac4").string();
    h.settings.sorting = sort_choice::one;
    h.answers = {true};  // the overwrite question, if asked
    EXPECT_EQ(run_conversion(h, run_options{path_text(out.path()), strategy}),
              run_outcome::completed);
    return h;
  }

  static temp_dir* sample_;
};
temp_dir* WorkShare::sample_ = nullptr;

TEST_P(WorkShare, NeverGoesBackAndEndsAtOneExactly) {
  for (const bool tycho2 : {false, true}) {
    SCOPED_TRACE(tycho2 ? "merged" : "UCAC4 only");
    const fake_host h = convert(tycho2, GetParam());
    const std::size_t files =
        ucac4_catalogue().inputs.size() + (tycho2 ? tycho2_catalogue().inputs.size() : 0);
    // A point after every input file of every pass and one at every pass end.
    ASSERT_EQ(h.work.size(), 18 * (files + 1));
    for (std::size_t i = 1; i < h.work.size(); ++i) {
      ASSERT_GE(h.work[i].share, h.work[i - 1].share) << "point " << i;
      ASSERT_LT(h.work[i - 1].share, 1.0) << "point " << i - 1;
    }
    EXPECT_EQ(h.work.back().share, 1.0);
    EXPECT_GT(h.work.front().share, 0.0);
  }
}

// In the first pass every file adds its size on disk to the work done.
TEST_P(WorkShare, FirstPassGrowsWithTheBytesOnDisk) {
  const fake_host h = convert(false, GetParam());
  const std::vector<std::string>& zones = ucac4_catalogue().inputs;
  std::vector<double> sizes;
  for (const std::string& zone : zones) {
    const std::string name = zone + (zone == zones.front() ? ".gz" : "");
    sizes.push_back(static_cast<double>(fs::file_size(sample_->path() / "ucac4" / name)));
  }
  // Shares in proportion to the bytes read so far, up to one factor: the
  // estimate of the later passes settles once the first zone has been read
  // (every zone keeps about the same stars per byte).
  const double per_byte = h.work[0].share / sizes[0];
  double read = 0.0;
  for (std::size_t zone = 0; zone < zones.size(); ++zone) {
    read += sizes[zone];
    ASSERT_EQ(h.work[zone].pass, 1);
    const double relative = GetParam() == read_strategy::reread ? 1e-12 : 0.25;
    EXPECT_NEAR(h.work[zone].share, per_byte * read, relative * per_byte * read) << zones[zone];
  }
  if (GetParam() == read_strategy::reread) {
    // Rereading, every pass does the same work: the first ends at 1/18.
    EXPECT_NEAR(h.work[zones.size()].share, 1.0 / 18, 1e-12);
  }
}

INSTANTIATE_TEST_SUITE_P(Strategies, WorkShare,
                         ::testing::Values(read_strategy::cached, read_strategy::reread),
                         [](const ::testing::TestParamInfo<read_strategy>& strategy) {
                           return std::string(strategy.param == read_strategy::cached ? "cached"
                                                                                      : "reread");
                         });

// The meter alone: an estimate of the later passes that grows during the
// first pass never moves the share back, and without any input the passes
// themselves are the work.
TEST(WorkMeter, EstimatesThatGrowKeepTheShare) {
  work_meter meter(3, 6750, 2, true);
  meter.file_read(630, 1);
  const double early = meter.share();
  meter.file_read(720, 100000);  // the second file keeps far more stars
  EXPECT_GE(meter.share(), early);
  meter.pass_done();
  const double first = meter.share();
  EXPECT_GE(first, early);
  meter.file_from_cache(50000);
  EXPECT_GT(meter.share(), first);
  meter.pass_done();
  meter.file_from_cache(50000);
  EXPECT_LT(meter.share(), 1.0);
  meter.pass_done();
  EXPECT_EQ(meter.share(), 1.0);

  work_meter nothing(4, 0, 922, false);
  nothing.pass_done();
  EXPECT_DOUBLE_EQ(nothing.share(), 0.25);
}

}  // namespace
}  // namespace star290
