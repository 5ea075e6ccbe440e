// The share of the work done that the run reports: it never goes back,
// reaches 1 exactly when the last pass has ended, and tracks the time the
// work takes, learnt as the run goes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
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

INSTANTIATE_TEST_SUITE_P(Strategies, WorkShare,
                         ::testing::Values(read_strategy::cached, read_strategy::reread),
                         [](const ::testing::TestParamInfo<read_strategy>& strategy) {
                           return std::string(strategy.param == read_strategy::cached ? "cached"
                                                                                      : "reread");
                         });

// The meter's view of the two catalogues, from their descriptions.
std::vector<work_meter::catalogue_work> both(std::int64_t tycho2_bytes, int tycho2_files,
                                             std::int64_t ucac4_bytes, int ucac4_files) {
  std::vector<work_meter::catalogue_work> ahead;
  for (const auto& [c, bytes, files] : {std::tuple{&tycho2_catalogue(), tycho2_bytes, tycho2_files},
                                        std::tuple{&ucac4_catalogue(), ucac4_bytes, ucac4_files}}) {
    ahead.push_back({bytes, files, c->cost_per_byte, static_cast<double>(c->bytes_per_star)});
  }
  return ahead;
}
constexpr std::size_t tycho2 = 0;
constexpr std::size_t ucac4 = 1;

// The meter alone, on a clock the test moves.
struct clocked_meter {
  double now = 0.0;
  work_meter meter;
  clocked_meter(int passes, std::int64_t ucac4_bytes, int files, bool cached)
      : meter(passes, both(0, 0, ucac4_bytes, files), files, cached, 3, 0.0,
              [this] { return now; }) {}
  // The time left a display shows at this moment.
  double left() { return meter.reading().seconds_left.value_or(-1.0); }
};

// In the first pass the time left is the first pass's own pace for the bytes
// still to read, and the later passes foreseen apart from it: a first pass
// slowed by its disk or by cores busy elsewhere does not stretch them.
TEST(WorkMeter, FirstPassKeepsItsOwnPace) {
  const auto left_after = [](double first_half_seconds) {
    clocked_meter m(172, 2000, 4, true);
    m.now = first_half_seconds;
    m.meter.file_read(ucac4, 1000, {1000000, 0});
    return m.left();
  };
  const double base = left_after(10.0);
  EXPECT_GT(base, 10.0);  // the later passes are ahead too
  EXPECT_NEAR(left_after(30.0) - base, 20.0, 1e-9);
}

// Each catalogue's pace is its own, learnt from the latest half of what was
// read of it: a slow start is soon forgotten, and a slower UCAC4 after a
// quick Tycho-2 is soon foreseen at its own pace.
TEST(WorkMeter, EachCatalogueLearnsItsOwnPace) {
  double now = 0.0;
  work_meter meter(1, both(2000, 20, 2000, 20), 40, false, 1, 0.0, [&now] { return now; });
  const auto left = [&meter] { return meter.reading().seconds_left.value_or(-1.0); };
  now = 3.0;  // the setup and the first file
  meter.file_read(tycho2, 100, {});
  for (int file = 0; file < 3; ++file) {  // reading ahead still starting
    now += 2.0;
    meter.file_read(tycho2, 100, {});
  }
  for (int file = 4; file < 20; ++file) {
    now += 0.25;
    meter.file_read(tycho2, 100, {});
    if (file == 11) {
      // 8 Tycho-2 files ahead at 0.25 s, and UCAC4 foreseen from that pace
      // in the ratio of their costs.
      EXPECT_NEAR(left(),
                  8 * 0.25 + 2000 * 0.0025 * ucac4_catalogue().cost_per_byte /
                                 tycho2_catalogue().cost_per_byte,
                  0.1);
    }
  }
  for (int file = 0; file < 10; ++file) {  // UCAC4: 0.75 s a file
    now += 0.75;
    meter.file_read(ucac4, 100, {});
  }
  EXPECT_NEAR(left(), 10 * 0.75, 0.1);
}

// A catalogue not read yet is foreseen from another's pace in the ratio of
// their costs and of the inputs each decodes side by side: whole Tycho-2
// files a few at a time, UCAC4 zones on every core, so the more cores, the
// quicker the zones come beside the Tycho-2 files.
TEST(WorkMeter, ACatalogueNotReadYetIsForeseenByTheInputsEachDecodesSideBySide) {
  struct side_by_side {
    int tycho2, ucac4;
  };
  for (const side_by_side sides : {side_by_side{1, 1}, {4, 4}, {4, 2}, {4, 15}}) {
    double now = 0.0;
    std::vector<work_meter::catalogue_work> ahead = both(2000, 20, 2000, 20);
    ahead[tycho2].side_by_side = sides.tycho2;
    ahead[ucac4].side_by_side = sides.ucac4;
    work_meter meter(1, ahead, 40, false, 1, 0.0, [&now] { return now; });
    for (int file = 0; file < 20; ++file) {  // Tycho-2: 0.25 s a file
      now += 0.25;
      meter.file_read(tycho2, 100, {});
    }
    const double ucac4_pace = 0.0025 * ucac4_catalogue().cost_per_byte /
                              tycho2_catalogue().cost_per_byte * sides.tycho2 / sides.ucac4;
    EXPECT_NEAR(meter.reading().seconds_left.value_or(-1.0), 2000 * ucac4_pace, 1e-9)
        << sides.tycho2 << " Tycho-2 files, " << sides.ucac4 << " UCAC4 zones side by side";
  }
}

// Before the later passes run, their records are foreseen as a part the
// run's thread takes and a part the area writers share: with fewer writers
// each record costs more, in the ratio of one over their count.
TEST(WorkMeter, LaterRecordsAreForeseenSharedAmongTheWriters) {
  const auto left_with = [](int writers) {
    double now = 0.0;
    work_meter meter(172, both(0, 0, 2000, 2), 2, true, writers, 0.0, [&now] { return now; });
    now = 1.0;
    meter.file_read(ucac4, 1000, {1000000, 0});
    now = 2.0;
    meter.file_read(ucac4, 1000, {2000000, 0});
    return meter.reading().seconds_left.value_or(-1.0);
  };
  const double one = left_with(1), three = left_with(3), six = left_with(6);
  EXPECT_GT(one, three);
  EXPECT_GT(three, six);
  // The writers' part of a record: two thirds of it from one writer to
  // three, a sixth from three to six.
  EXPECT_NEAR((one - three) / (three - six), 4.0, 1e-9);
}

// Once the later passes run, their own pace replaces what was foreseen.
TEST(WorkMeter, LaterPassesLearnTheirOwnPace) {
  clocked_meter m(12, 1000, 2, true);
  m.now = 5.0;
  m.meter.file_read(ucac4, 1000, {1000000, 22});
  m.meter.pass_done();
  const double foreseen = m.left();
  ASSERT_GT(foreseen, 0.0);
  // Each later pass takes 4 seconds, whatever was foreseen.
  for (int pass = 2; pass <= 6; ++pass) {
    for (int file = 0; file < 2; ++file) {
      m.now += 2.0;
      m.meter.file_from_cache(ucac4, 1000000 / 11 / 2, 0);
      m.meter.reading().share;
    }
    m.meter.pass_done();
  }
  EXPECT_NEAR(m.left(), 6 * 4.0, 6 * 4.0 * 0.15);
}

// A file's cost and a record's cost are learnt apart: bright passes of few
// records a file do not set the pace of the faint passes of many.
TEST(WorkMeter, LaterPassesLearnAFilesCostAndARecordsCostApart) {
  constexpr double file_cost = 15e-6;
  constexpr double record_cost = 13e-9;
  const auto records_a_file = [](int pass) { return std::int64_t{1000} * (pass - 1); };
  clocked_meter m(12, 1000, 100, true);
  m.now = 5.0;
  m.meter.file_read(ucac4, 1000, {100 * 1000 * 66, 1100});  // every later pass's records
  m.meter.pass_done();
  for (int pass = 2; pass <= 7; ++pass) {
    for (int file = 0; file < 100; ++file) {
      m.now += file_cost + record_cost * static_cast<double>(records_a_file(pass));
      m.meter.file_from_cache(ucac4, records_a_file(pass), 0);
    }
    m.meter.pass_done();
  }
  // Passes 8 to 12: 500 files and 4.5 million records.
  const double left = 500 * file_cost + 4.5e6 * record_cost;
  EXPECT_NEAR(m.left(), left, 0.1 * left);
}

// The passes' visits that deliver stars cost apart from those that deliver
// none, and each catalogue's records their own: bright passes of empty
// visits do not set the pace of the rest, nor do the dear Tycho-2 records
// that of the many UCAC4 ones.
TEST(WorkMeter, VisitsWithStarsAndEachCataloguesRecordsCostApart) {
  constexpr double empty_visit = 6e-6;
  constexpr double visit_with_stars = 15e-6;
  constexpr double tycho2_record = 2e-6;
  constexpr double ucac4_record = 15e-9;
  constexpr int tycho2_files = 20;
  constexpr int ucac4_files = 100;
  // Passes 2 to 4 deliver nothing. From pass 5 on, pass p delivers 1,000
  // (p - 4) records a UCAC4 file, and up to pass 8 100 (9 - p) a Tycho-2
  // file, fewer as the UCAC4 records grow.
  const auto records = [](std::size_t which, int pass) -> std::int64_t {
    if (pass < 5 || (which == tycho2 && pass > 8)) return 0;
    return which == tycho2 ? 100 * (9 - pass) : 1000 * (pass - 4);
  };
  double now = 0.0;
  work_meter meter(12, both(100, tycho2_files, 1000, ucac4_files), tycho2_files + ucac4_files, true,
                   3, 0.0, [&now] { return now; });
  now = 5.0;
  meter.file_read(tycho2, 100, {tycho2_files * 100 * 10, tycho2_files * 4});
  meter.file_read(
      ucac4, 1000,
      {tycho2_files * 100 * 10 + ucac4_files * 1000 * 36, tycho2_files * 4 + ucac4_files * 8});
  meter.pass_done();
  for (int pass = 2; pass <= 8; ++pass) {
    for (const auto& [which, files, record] : {std::tuple{tycho2, tycho2_files, tycho2_record},
                                               std::tuple{ucac4, ucac4_files, ucac4_record}}) {
      for (int file = 0; file < files; ++file) {
        const std::int64_t r = records(which, pass);
        now += r > 0 ? visit_with_stars + record * static_cast<double>(r) : empty_visit;
        meter.file_from_cache(which, r, 0);
      }
    }
    meter.pass_done();
  }
  // Passes 9 to 12: 80 empty Tycho-2 visits, 400 UCAC4 visits with 2.6
  // million records.
  const double left = 80 * empty_visit + 400 * visit_with_stars + 2.6e6 * ucac4_record;
  EXPECT_NEAR(meter.reading().seconds_left.value_or(-1.0), left, 0.1 * left);
}

// The runs the records come in cost apart from the records: a catalogue
// whose every file holds stars of the whole sky hands the writer many short
// runs where one whose files each hold a band of it hands few long ones.
// Foreseen so before the later passes run, and learnt apart once they do,
// although the bright passes' few records come nearly a run each.
TEST(WorkMeter, TheRunsRecordsComeInCostApart) {
  constexpr std::int64_t records = 10'000'000;
  const auto foreseen_with = [](std::int64_t runs) {
    clocked_meter m(12, 1000, 100, true);
    m.now = 5.0;
    m.meter.file_read(ucac4, 1000, {records, 1100, runs});
    m.meter.pass_done();
    return m.left();
  };
  const double long_runs = foreseen_with(records / 48);
  const double short_runs = foreseen_with(records / 7);
  EXPECT_GT(short_runs, long_runs * 1.2);
  EXPECT_NEAR(foreseen_with(records / 7 * 2) - short_runs, short_runs - long_runs + 0.0, 0.3)
      << "in proportion to the runs";

  // Pass p of 2 to 12 delivers 100 files of 2,000 (p - 1) records a file,
  // in 1,000 runs a file: the bright passes' records come nearly a run each.
  constexpr double visit = 6e-6;
  constexpr double record_cost = 10e-9;
  constexpr double run_cost = 80e-9;
  constexpr std::int64_t runs_a_file = 1000;
  const auto records_a_file = [](int pass) { return std::int64_t{2000} * (pass - 1); };
  clocked_meter m(12, 1000, 100, true);
  m.now = 5.0;
  m.meter.file_read(ucac4, 1000, {100 * 2000 * 66, 1100, 100 * runs_a_file * 11});
  m.meter.pass_done();
  for (int pass = 2; pass <= 7; ++pass) {
    for (int file = 0; file < 100; ++file) {
      const std::int64_t r = records_a_file(pass);
      m.now += visit + record_cost * static_cast<double>(r) + run_cost * runs_a_file;
      m.meter.file_from_cache(ucac4, r, runs_a_file);
    }
    m.meter.pass_done();
  }
  // Passes 8 to 12: 500 visits, 9 million records in 500,000 runs.
  const double left = 500 * visit + 9e6 * record_cost + 5e5 * run_cost;
  EXPECT_NEAR(m.left(), left, 0.1 * left);
}

// Reading every file in every pass, the pace of the work so far holds; an
// estimate that grows never moves the share back, and without any input the
// passes themselves are the work.
TEST(WorkMeter, RereadingKeepsItsPaceAndTheShareNeverGoesBack) {
  clocked_meter m(4, 1000, 2, false);
  m.now = 2.0;
  m.meter.file_read(ucac4, 500, {});
  EXPECT_NEAR(m.left(), 14.0, 0.01);
  const double share = m.meter.reading().share;
  m.now = 10.0;  // a sudden stall
  m.meter.file_read(ucac4, 0, {});
  EXPECT_GE(m.meter.reading().share, share);
  for (int pass = 0; pass < 4; ++pass) m.meter.pass_done();
  EXPECT_EQ(m.meter.reading().share, 1.0);

  clocked_meter nothing(4, 0, 922, false);
  nothing.now = 1.0;
  nothing.meter.pass_done();
  EXPECT_DOUBLE_EQ(nothing.meter.reading().share, 0.25);
}

// The time left is told once the run has shown its pace, never at its end.
TEST(WorkMeter, TellsTheTimeLeftOnceThePaceIsKnown) {
  clocked_meter m(2, 1000, 2, false);
  m.now = 1.0;
  m.meter.file_read(ucac4, 500, {});
  EXPECT_FALSE(m.meter.reading().seconds_left);
  m.now = 2.0;
  EXPECT_TRUE(m.meter.reading().seconds_left);
  m.meter.pass_done();
  m.meter.pass_done();
  EXPECT_FALSE(m.meter.reading().seconds_left);
}

}  // namespace
}  // namespace star290
