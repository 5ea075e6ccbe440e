// Every file call of a whole conversion failed in turn: the k-th open, read,
// write, ... for every k a clean run reaches, with both catalogues, at
// sorting 0.1 and none, in short and standard records, run in this process
// through the scripted host. After each faulted run the run ended with an
// error that names its file and the reason, or completed and said what it
// lacks (a skipped input, a question) or wrote what a clean run writes; the
// area files hold their header and whole records, result.txt whole lines,
// no cache folder is left, the inputs are untouched, and a clean rerun into
// the same folder writes the clean run's bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "fault_support.h"
#include "io/error_words.h"
#include "io/io_error.h"
#include "io/path_text.h"
#include "run/conversion_run.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"
#include "sweep_support.h"

namespace star290::faults {
namespace {

using testing::fake_host;
using testing::fault_effect;
using testing::file_call;
using testing::file_fault;
using testing::file_faults;
using testing::struck_call;
using testing::temp_dir;

struct sweep_config {
  const char* name;
  sort_choice sort;
  bool short_records;
};

const sweep_config configs[] = {{"sort01_short", sort_choice::tenth, true},
                                {"sort01_standard", sort_choice::tenth, false},
                                {"none_short", sort_choice::none, true},
                                {"none_standard", sort_choice::none, false}};

// How a run ended.
struct run_end {
  std::optional<run_outcome> outcome;
  std::optional<io_error> error;
  bool program_ended = false;
  std::vector<std::string> said;  // inputs skipped, questions asked
  std::vector<std::string> trace;
};

class ConversionSweep : public ::testing::TestWithParam<sweep_config> {
 protected:
  static void SetUpTestSuite() {
    catalogue_ = new temp_dir;
    write_small_catalogue(catalogue_->path());
    inputs_ = new std::map<std::string, std::string>(tree_state(catalogue_->path()));
  }
  static void TearDownTestSuite() {
    delete inputs_;
    delete catalogue_;
  }

  void SetUp() override {
    file_faults counting;
    const run_end end = convert(clean_);
    ASSERT_EQ(end.outcome, run_outcome::completed);
    for (const file_call kind : testing::all_file_calls()) {
      calls_[kind] = counting.calls(kind);
      paths_[kind] = counting.paths(kind);
    }
    reference_ = bytes_in(clean_.path());
    const auto& first = reference_.at("tyc_0101.290");
    header_.assign(first.begin(), first.begin() + 110);
  }

  // A conversion into `out`, as the window's Start button runs it.
  run_end convert(const temp_dir& out) const {
    fake_host h;
    h.settings.tycho2 = true;
    h.settings.ucac4 = true;
    h.settings.tycho2_folder = (catalogue_->path() / "tycho2").string();
    h.settings.ucac4_folder = (catalogue_->path() / "ucac4").string();
    h.settings.spinner_position = 20;  // 2.0
    h.settings.magnitude_text = "20";
    h.settings.sorting = GetParam().sort;
    h.settings.short_records = GetParam().short_records;
    h.answers = {true, true, true};
    run_options options;
    options.output_dir = path_text(out.path());
    // Small: the cache writes blocks of 32 bytes (a few stars) and reads
    // them back many times a run.
    options.gather_limit = 4;
    run_end end;
    try {
      end.outcome = run_conversion(h, options);
    } catch (const io_error& error) {
      end.error = error;
    } catch (const program_ended&) {
      end.program_ended = true;
    }
    end.said = h.lines("unreadable:");
    for (const std::string& asked : h.lines("ask:")) end.said.push_back(asked);
    end.trace = h.trace;
    return end;
  }

  // Runs with `faults`, checks what the run did and left, reruns cleanly
  // into the same folder and checks that. False when no call was struck.
  bool fault_and_rerun(const std::vector<file_fault>& faults, const std::string& what) {
    temp_dir out;
    run_end end;
    std::vector<struck_call> struck;
    {
      file_faults armed(faults);
      end = convert(out);
      struck = armed.struck();
    }
    if (struck.empty()) return false;
    SCOPED_TRACE(what + ": " + testing::struck_text(struck.front()));
    check_end(end, struck.front(), out);
    EXPECT_EQ(tree_state(catalogue_->path()), *inputs_) << "an input was changed";

    // A folder the fault left as a clean run leaves it needs no rerun to
    // show that a rerun over it writes a clean run's bytes.
    if (end.outcome == run_outcome::completed && bytes_in(out.path()) == reference_) return true;
    const run_end rerun = convert(out);
    EXPECT_EQ(rerun.outcome, run_outcome::completed);
    EXPECT_EQ(differences(bytes_in(out.path()), reference_), "");
    return true;
  }

  void check_end(const run_end& end, const struck_call& struck, const temp_dir& out) const {
    EXPECT_FALSE(end.program_ended) << "the program ended";
    // Taking the cache folder away may fail unsaid (the next run takes it
    // away): then, and only then, it is left.
    const bool in_cache = struck.path.find(".star290-cache-") != std::string::npos;
    const bool cache_may_stay =
        struck.effect == fault_effect::fail && in_cache &&
        (struck.kind == file_call::stat || struck.kind == file_call::list_folder ||
         struck.kind == file_call::remove);
    folder_bytes left = bytes_in(out.path());
    std::vector<std::string> problems =
        leftover_problems(out.path(), "tyc_", header_, end.outcome == run_outcome::completed);
    if (cache_may_stay) {
      std::erase_if(left, [](const auto& entry) { return entry.first.starts_with(".star290-"); });
      std::erase_if(problems, [](const std::string& problem) {
        return problem.starts_with("left behind: .star290-cache-");
      });
    }
    EXPECT_EQ(problems, std::vector<std::string>{});
    if (end.error) {
      const io_error& e = *end.error;
      EXPECT_FALSE(e.path().empty()) << e.what();
      EXPECT_FALSE(words_for(e, {}).text.empty());
      if (e.kind() == failure_kind::system && struck.effect == fault_effect::fail) {
        EXPECT_EQ(e.code(), struck.error) << e.path() << ": " << e.what();
        if (!struck.path.empty()) {
          EXPECT_EQ(e.path(), struck.path) << e.what();
        }
      }
    } else if (end.outcome == run_outcome::header_write_failed) {
      EXPECT_EQ(std::count_if(end.trace.begin(), end.trace.end(),
                              [](const std::string& line) {
                                return line.starts_with("message:Error:ERROR !!!");
                              }),
                1);
    } else if (end.outcome == run_outcome::completed && end.said.empty()) {
      // Completed without a word: the fault must have changed nothing.
      EXPECT_EQ(differences(left, reference_), "");
    }
    // A failure on the run's own files (its scratch cache aside) is named;
    // only looking, listing and removing may fail unsaid.
    const bool own_file = struck.path.starts_with(out.path().string()) && !in_cache;
    if (struck.effect == fault_effect::fail && own_file && struck.kind != file_call::stat &&
        struck.kind != file_call::list_folder && struck.kind != file_call::remove) {
      EXPECT_TRUE(end.error || end.outcome == run_outcome::header_write_failed)
          << "the failure passed unsaid";
    }
    // Never "Ready." over an area file that was not written whole.
    const bool ready = fs::exists(out / "result.txt") &&
                       testing::read_text(out / "result.txt").find("Ready.") != std::string::npos;
    const bool completed = end.outcome == run_outcome::completed;
    EXPECT_EQ(ready, completed || (ready && end.error));
    if (ready && end.error) {
      EXPECT_EQ(differences(area_files(left), area_files(reference_)), "");
    }
  }

  static temp_dir* catalogue_;
  static std::map<std::string, std::string>* inputs_;
  temp_dir clean_;
  std::map<file_call, std::int64_t> calls_;
  std::map<file_call, std::set<std::string>> paths_;
  folder_bytes reference_;
  std::vector<std::uint8_t> header_;
};
temp_dir* ConversionSweep::catalogue_ = nullptr;
std::map<std::string, std::string>* ConversionSweep::inputs_ = nullptr;

TEST_P(ConversionSweep, EveryCallOfEachKindFailedInTurn) {
  const bool full = full_sweep();
  for (const file_call kind : testing::all_file_calls()) {
    sweep_line line{GetParam().name, kind, calls_[kind], 0, 0};
    for (const std::int64_t k : calls_to_fault(calls_[kind], full)) {
      const file_fault fault{kind, k, "", fault_effect::fail, error_for(k)};
      const int before = failures_so_far();
      if (!fault_and_rerun({fault}, testing::fault_text(fault))) break;
      ++line.faulted;
      if (failures_so_far() != before) ++line.failures;
      // The first few tell the fault; the rest would only repeat it.
      if (line.failures == 5) break;
    }
    record_sweep(line);
  }
}

TEST_P(ConversionSweep, EveryCallOnAPathFailed) {
  // The run's own files, its cache, and inputs plain and compressed. The
  // slice takes the log and an area file that gets stars, and one input.
  std::vector<std::string> parts = {"result.txt", "tyc_0810.290", "/z451"};
  if (full_sweep()) {
    parts.insert(parts.end(),
                 {"tyc_0101.290", "tyc_1801.290", ".star290-cache-", "/z001", "/z450", "/z900",
                  "/suppl_1.dat", "/suppl_2.dat", "/tyc2.dat.00", "/tyc2.dat.07", "/tyc2.dat.19"});
  }
  std::int64_t rule = 0;
  for (const file_call kind : testing::all_file_calls()) {
    // calls: the paths of the kind the clean run used.
    sweep_line line{std::string(GetParam().name) + ", every call on a path", kind,
                    static_cast<std::int64_t>(paths_[kind].size()), 0, 0};
    for (const std::string& part : parts) {
      const auto& seen = paths_[kind];
      if (std::none_of(seen.begin(), seen.end(), [&](const std::string& path) {
            return path.find(part) != std::string::npos;
          }))
        continue;
      const file_fault fault{kind, 0, part, fault_effect::fail, error_for(++rule)};
      const int before = failures_so_far();
      EXPECT_TRUE(fault_and_rerun({fault}, testing::fault_text(fault)));
      ++line.faulted;
      if (failures_so_far() != before) ++line.failures;
    }
    if (line.faulted > 0) record_sweep(line);
  }
  EXPECT_GT(rule, 0);
}

TEST_P(ConversionSweep, ShortTransfersAndInterruptionsChangeNothing) {
  std::vector<file_fault> every_short = {
      {file_call::read, 0, "", fault_effect::short_transfer, 0},
      {file_call::write, 0, "", fault_effect::short_transfer, 0}};
  std::vector<file_fault> every_interrupted;
  for (const file_call kind : testing::all_file_calls())
    every_interrupted.push_back({kind, 0, "", fault_effect::interrupt, 0});
  for (const auto& faults : {every_short, every_interrupted}) {
    SCOPED_TRACE(testing::fault_text(faults.back()));
    temp_dir out;
    run_end end;
    {
      file_faults armed(faults);
      end = convert(out);
      EXPECT_FALSE(armed.struck().empty());
    }
    EXPECT_EQ(end.outcome, run_outcome::completed);
    EXPECT_EQ(end.said, std::vector<std::string>{});
    EXPECT_EQ(differences(bytes_in(out.path()), reference_), "");
  }
}

INSTANTIATE_TEST_SUITE_P(FaultSweep, ConversionSweep, ::testing::ValuesIn(configs),
                         [](const auto& config) { return std::string(config.param.name); });

}  // namespace
}  // namespace star290::faults
