// What a run could not take from its inputs: every loss noted once, however
// many passes meet it, the same whether the passes read the cache or read
// every file again, and put into the words both front ends show.
#include "run/input_losses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "io/path_text.h"
#include "run/conversion_run.h"
#include "support/compress.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"
#include "ucac4/ucac4_catalogue.h"

namespace star290 {
namespace {

namespace fs = std::filesystem;
using testing::fake_host;
using testing::read_bytes;
using testing::read_text;
using testing::temp_dir;
using testing::write_bytes;
using testing::write_text;

// The real z001; z002, gzip-compressed, cut in the middle of its data; z003
// a folder; z005 the real zone ending 10 bytes into a record (read ahead, as
// tyc2.dat.00 is); the other zones missing. Tycho-2: tyc2.dat.00 with lines
// 3 and 7 made unusable, the other 21 files missing.
class InputLosses : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    catalogue_ = new temp_dir;
    const fs::path ucac4 = catalogue_->path() / "ucac4";
    const fs::path tycho2 = catalogue_->path() / "tycho2";
    fs::create_directories(ucac4 / "z003");
    fs::create_directories(tycho2);
    std::vector<std::uint8_t> zone = read_bytes(testing::test_data_dir() / "z001");
    const std::size_t records = zone.size() / 78;
    std::vector<std::uint8_t> cut = zone;
    cut.insert(cut.end(), zone.begin(), zone.begin() + 10);
    write_bytes(ucac4 / "z001", zone);
    write_bytes(ucac4 / "z005", cut);
    std::vector<std::uint8_t> packed = testing::gzip_bytes(zone);
    packed.resize(packed.size() / 2);
    write_bytes(ucac4 / "z002.gz", packed);
    ASSERT_EQ(records, 206u);

    std::string lines = read_text(testing::test_data_dir() / "tyc2.dat.00.head");
    std::size_t at = 0;
    for (int line = 1; line <= 7; ++line) {
      if (line == 3 || line == 7) lines.replace(at, 4, "TYC?");
      at = lines.find('\n', at) + 1;
    }
    write_text(tycho2 / "tyc2.dat.00", lines);
  }
  static void TearDownTestSuite() { delete catalogue_; }

  static fake_host convert(read_strategy strategy) {
    fake_host h;
    h.settings.tycho2 = true;
    h.settings.ucac4 = true;
    h.settings.tycho2_folder = path_text(catalogue_->path() / "tycho2");
    h.settings.ucac4_folder = path_text(catalogue_->path() / "ucac4");
    h.settings.sorting = sort_choice::one;  // 18 passes
    temp_dir out;
    run_options options;
    options.output_dir = path_text(out.path());
    options.strategy = strategy;
    EXPECT_EQ(run_conversion(h, options), run_outcome::completed);
    return h;
  }

  static std::vector<const input_loss*> of_kind(const fake_host& h, loss_kind kind) {
    std::vector<const input_loss*> found;
    for (const input_loss& loss : h.losses) {
      if (loss.kind == kind) found.push_back(&loss);
    }
    return found;
  }

  static temp_dir* catalogue_;
};
temp_dir* InputLosses::catalogue_ = nullptr;

TEST_F(InputLosses, EachLossIsNotedOnceWithWhatWasLeftOut) {
  const std::string ucac4 = path_text(catalogue_->path() / "ucac4");
  std::vector<fake_host> hosts;
  for (const read_strategy strategy : {read_strategy::cached, read_strategy::reread}) {
    SCOPED_TRACE(strategy == read_strategy::cached ? "cached" : "reread");
    const fake_host& h = hosts.emplace_back(convert(strategy));

    const auto cut = of_kind(h, loss_kind::cut_record);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0]->name, "z005");
    EXPECT_EQ(cut[0]->bytes_left_out, 10);

    // Named by the file on disk, with the stars it gave in all the passes.
    const auto damaged = of_kind(h, loss_kind::damaged_part_way);
    ASSERT_EQ(damaged.size(), 1u);
    EXPECT_EQ(damaged[0]->path, join_path(ucac4, "z002.gz"));
    EXPECT_GT(damaged[0]->stars_kept, 0);
    EXPECT_LT(damaged[0]->stars_kept, 206);
    EXPECT_TRUE(std::any_of(h.skips.begin(), h.skips.end(),
                            [](const auto& skip) { return skip.name == "z002" && skip.part_way; }));

    const auto unreadable = of_kind(h, loss_kind::unreadable);
    ASSERT_EQ(unreadable.size(), 1u);
    EXPECT_EQ(unreadable[0]->name, "z003");
    EXPECT_EQ(of_kind(h, loss_kind::missing).size(), 896u + 21u);

    const auto unusable = of_kind(h, loss_kind::unusable_lines);
    ASSERT_EQ(unusable.size(), 1u);
    EXPECT_EQ(unusable[0]->name, "tyc2.dat.00");
    EXPECT_EQ(unusable[0]->unusable_lines, 2);
    EXPECT_EQ(unusable[0]->first_unusable_line, 3);

    // Known after the first pass; no later pass adds to it.
    ASSERT_EQ(h.losses_at_pass_end.size(), 18u);
    EXPECT_EQ(h.losses_at_pass_end.front(), h.losses.size());
    EXPECT_EQ(h.losses_at_pass_end.back(), h.losses.size());
  }
  // The cache reads the damaged file afresh in every pass, as re-reading
  // does: both keep the same stars of it, and say the same.
  EXPECT_EQ(loss_report(hosts[0].losses, "-"), loss_report(hosts[1].losses, "-"));
  EXPECT_EQ(hosts[0].ends.back().stars_done, hosts[1].ends.back().stars_done);
}

input_loss loss_of(loss_kind kind, catalogue_id catalogue, int input, const std::string& path) {
  input_loss loss;
  loss.kind = kind;
  loss.catalogue = catalogue;
  loss.input = input;
  loss.path = path;
  return loss;
}

// The words: files folded into ranges by catalogue, folder and reason, and
// one phrase of what the database lacks.
TEST(LossWords, FoldedByCatalogueFolderAndReason) {
  std::vector<input_loss> losses;
  for (const int zone : {300, 301, 302, 303, 305, 306, 900}) {
    losses.push_back(loss_of(loss_kind::missing, catalogue_id::ucac4, zone - 1,
                             join_path("u4b", ucac4_catalogue().inputs[zone - 1])));
  }
  // A range never joins a supplement to the main files.
  for (const auto& [file, name] : std::vector<std::pair<int, std::string>>{{7, "tyc2.dat.05"},
                                                                           {1, "suppl_2.dat"},
                                                                           {2, "tyc2.dat.00"},
                                                                           {3, "tyc2.dat.01"},
                                                                           {4, "tyc2.dat.02"}}) {
    losses.push_back(loss_of(loss_kind::missing, catalogue_id::tycho2, file, join_path("t", name)));
  }
  for (const int zone : {10, 11}) {
    input_loss loss = loss_of(loss_kind::unreadable, catalogue_id::ucac4, zone - 1,
                              join_path("u4b", "z01" + std::to_string(zone - 10) + ".gz"));
    loss.reason = "Damaged compressed file";
    losses.push_back(loss);
  }
  input_loss denied =
      loss_of(loss_kind::unreadable, catalogue_id::ucac4, 19, join_path("u4b", "z020"));
  denied.code = EACCES;
  denied.reason = "File access denied";
  losses.push_back(denied);
  input_loss part =
      loss_of(loss_kind::damaged_part_way, catalogue_id::ucac4, 399, join_path("u4b", "z400.gz"));
  part.reason = "Damaged compressed file";
  part.stars_kept = 12345;
  losses.push_back(part);
  for (const int zone : {3, 17}) {
    input_loss loss = loss_of(loss_kind::cut_record, catalogue_id::ucac4, zone - 1,
                              join_path("u4b", zone == 3 ? "z003" : "z017"));
    loss.bytes_left_out = zone == 3 ? 12 : 28;
    losses.push_back(loss);
  }
  for (const int file : {9, 4}) {
    input_loss loss = loss_of(loss_kind::unusable_lines, catalogue_id::tycho2, file,
                              join_path("t", file == 4 ? "tyc2.dat.02" : "tyc2.dat.07"));
    loss.unusable_lines = file == 4 ? 2 : 1000;
    loss.first_unusable_line = file == 4 ? 17 : 1;
    losses.push_back(loss);
  }

  const std::vector<std::string> expected{
      "5 of 22 Tycho-2 files are missing from t: suppl_2.dat, tyc2.dat.00-tyc2.dat.02, "
      "tyc2.dat.05",
      "7 of 900 UCAC4 zone files are missing from u4b: z300-z303, z305, z306, z900",
      "2 UCAC4 zone files in u4b cannot be read (Damaged compressed file): z010.gz, z011.gz",
      "1 UCAC4 zone file in u4b cannot be read (File access denied: no permission to read it): "
      "z020",
      join_path("u4b", "z400.gz") +
          " is damaged part way (Damaged compressed file): 12,345 stars read before the damage "
          "are kept, the rest of it is lost",
      "2 UCAC4 zone files in u4b end inside a record, whose bytes are left out, 40 bytes in all: "
      "z003 (12 bytes), z017 (28 bytes)",
      "1,002 Tycho-2 lines in 2 files have fields that cannot be read and are left out; the "
      "first is line 17 of " +
          join_path("t", "tyc2.dat.02"),
  };
  EXPECT_EQ(loss_report(losses, "-"), expected);
  EXPECT_EQ(lack_summary(losses),
            "the stars of 12 missing and 3 unreadable input files, the damaged part of 1 "
            "compressed file, 2 records cut short and 1,002 unusable Tycho-2 lines");

  EXPECT_TRUE(loss_report({}, "-").empty());
  EXPECT_EQ(lack_summary({}), "");
  EXPECT_EQ(lack_summary({losses.front()}), "the stars of 1 missing input file");
}

}  // namespace
}  // namespace star290
