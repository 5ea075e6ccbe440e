// star290 killed outright (SIGKILL) at moments spread over a whole run, at
// the k-th call of a kind or after some time, and run again into the same
// folder: what the killed run left holds headers (but for the file it was
// creating), whole records and whole lines; run again without --yes and with no terminal to ask on,
// star290 says which question it answered No and that --yes answers it; run with
// --yes it writes a clean run's bytes and leaves no cache folder behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "fault_support.h"
#include "sample/sample_catalogue.h"
#include "sweep_support.h"

namespace star290::faults {
namespace {

using testing::file_call;
using testing::temp_dir;

// The log's texts without their time stamps.
std::vector<std::string> log_texts(const fs::path& log) {
  std::vector<std::string> texts;
  const std::string text = testing::read_text(log);
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    texts.push_back(line.substr(line.find(", ") + 2));
    at = end + 2;
  }
  return texts;
}

// A run of many passes, and one whose cache is large enough to be written
// to its file: a file of the cache is written once a pass has 64 KiB of
// stars waiting.
struct kill_config {
  const char* name;
  const char* catalogue;  // below the suite's folder
  const char* max_mag;
  const char* sort;
};
const kill_config kill_configs[] = {{"small_sort01", "small", "2.0", "0.1"},
                                    {"sample_sort3", "sample", "18.0", "3"}};

class KilledRun : public ::testing::TestWithParam<kill_config> {
 protected:
  static void SetUpTestSuite() {
    catalogue_ = new temp_dir;
    write_small_catalogue(catalogue_->path() / "small");
    sample::write_sample_catalogue(catalogue_->path() / "sample");
  }
  static void TearDownTestSuite() { delete catalogue_; }

  std::vector<std::string> convert(bool yes) const {
    const fs::path catalogue = catalogue_->path() / GetParam().catalogue;
    std::vector<std::string> args = {"convert",
                                     "--ucac4",
                                     (catalogue / "ucac4").string(),
                                     "--tycho2",
                                     (catalogue / "tycho2").string(),
                                     "--max-mag",
                                     GetParam().max_mag,
                                     "--sort",
                                     GetParam().sort,
                                     "--record",
                                     "standard",
                                     "--quiet",
                                     "--output-dir",
                                     out_.path().string()};
    if (yes) args.push_back("--yes");
    return args;
  }

  void SetUp() override {
    const auto start = std::chrono::steady_clock::now();
    const armed_result counted = armed_run(convert(false), "");
    clean_duration_ = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(counted.run.exit_code, 0) << counted.run.err;
    calls_ = counted.calls;
    clean_ = area_files(bytes_in(out_.path()));
    clean_log_ = log_texts(out_ / "result.txt");
    header_.assign(clean_.begin()->second.begin(), clean_.begin()->second.begin() + 110);
  }

  // What a killed run left, and two runs after it.
  void check_and_rerun(const std::string& moment) {
    SCOPED_TRACE("killed at " + moment);
    std::vector<std::string> left = leftover_problems(out_.path(), "tyc_", header_, false);
    // Its cache folder may be left besides, and the one area file it was
    // creating may lack its header.
    std::erase_if(
        left, [](const std::string& p) { return p.starts_with("left behind: .star290-cache-"); });
    const auto headless = [](const std::string& p) {
      return p.find("lacks its header") != std::string::npos;
    };
    if (std::count_if(left.begin(), left.end(), headless) == 1) std::erase_if(left, headless);
    EXPECT_EQ(left, std::vector<std::string>{});
    // Killed after it logged "Ready.": every area file was whole by then.
    if (fs::exists(out_ / "result.txt") &&
        testing::read_text(out_ / "result.txt").find("Ready.") != std::string::npos) {
      EXPECT_EQ(differences(area_files(bytes_in(out_.path())), clean_), "");
    }

    // Nobody to ask: the question is answered No, and the user is told how
    // to answer Yes.
    const run_result asked = run_star290(convert(false));
    if (fs::exists(out_ / "tyc_0101.290") && asked.exit_code != 0) {
      EXPECT_EQ(asked.exit_code, 3) << asked.err;
      EXPECT_NE(asked.err.find("Attention !: Destination files exist, overwrite ? no (use --yes "
                               "to answer yes)"),
                std::string::npos)
          << asked.err;
    } else {
      EXPECT_EQ(asked.exit_code, 0) << asked.err;
    }
    const run_result rerun = run_star290(convert(true));
    EXPECT_EQ(rerun.exit_code, 0) << rerun.err;
    EXPECT_EQ(differences(bytes_in(out_.path()),
                          [&] {
                            folder_bytes want = clean_;
                            want["result.txt"] = testing::read_bytes(out_ / "result.txt");
                            return want;
                          }()),
              "");
    EXPECT_EQ(log_texts(out_ / "result.txt"), clean_log_);
  }

  void clear_output() {
    for (const auto& entry : fs::directory_iterator(out_.path())) fs::remove_all(entry.path());
  }

  static temp_dir* catalogue_;
  temp_dir out_;
  std::map<file_call, std::int64_t> calls_;
  std::chrono::steady_clock::duration clean_duration_{};
  folder_bytes clean_;
  std::vector<std::string> clean_log_;
  std::vector<std::uint8_t> header_;
};
temp_dir* KilledRun::catalogue_ = nullptr;

TEST_P(KilledRun, AtTheKthCallOfAKind) {
  // Moments spread over the run: the slice one of each kind, the whole
  // sweep forty.
  const std::int64_t moments = full_sweep() ? 40 : 1;
  int killed = 0;
  for (const file_call kind : {file_call::write, file_call::open, file_call::read, file_call::close,
                               file_call::stat, file_call::make_folder, file_call::remove}) {
    const std::int64_t calls = calls_[kind];
    sweep_line line{std::string(GetParam().name) + ", killed at the k-th call", kind, calls, 0, 0};
    for (std::int64_t i = 1; i <= std::min(moments, calls); ++i) {
      const std::int64_t k = std::max<std::int64_t>(1, calls * i / std::min(moments, calls));
      clear_output();
      const std::string fault =
          std::string(testing::file_call_name(kind)) + "#" + std::to_string(k) + "=kill";
      const armed_result run = armed_run(convert(false), fault);
      if (run.run.exit_code != 128 + SIGKILL) continue;  // not reached this time
      ++killed;
      const int before = failures_so_far();
      check_and_rerun(fault);
      ++line.faulted;
      if (failures_so_far() != before) ++line.failures;
    }
    record_sweep(line);
  }
  EXPECT_GT(killed, 0);
}

TEST_P(KilledRun, AfterSomeTime) {
  const int moments = full_sweep() ? 20 : 2;
  for (int i = 1; i <= moments; ++i) {
    clear_output();
    const auto after = clean_duration_ * i / (moments + 1);
    {
      star290_process run(convert(false));
      std::this_thread::sleep_for(after);
      run.send(SIGKILL);
      run.finish();
    }
    check_and_rerun(
        std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(after).count()) +
        " ms");
  }
}

INSTANTIATE_TEST_SUITE_P(FaultSweep, KilledRun, ::testing::ValuesIn(kill_configs),
                         [](const auto& config) { return std::string(config.param.name); });

}  // namespace
}  // namespace star290::faults
