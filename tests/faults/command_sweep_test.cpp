// Every file call of verify, dump, map and sample failed in turn, in the
// real program: for each kind of call and each k a clean run reaches, the
// command ends with an exit code its help documents and words that name the
// file and the reason, or gives a clean run's output; the database it reads
// stays as it was, a picture is never left cut short, and a clean rerun
// gives a clean run's output.
#include <gtest/gtest.h>

#include <functional>

#include "fault_support.h"
#include "io/io_error.h"
#include "io/path_text.h"
#include "sweep_support.h"

namespace star290::faults {
namespace {

using testing::file_call;
using testing::file_fault;
using testing::struck_call;
using testing::temp_dir;

struct command {
  const char* name;
  std::function<std::vector<std::string>(const fs::path& db, const fs::path& out)> args;
  std::vector<int> failure_codes;  // as the command's --help lists them
  int clean_exit = 0;
};

const command commands[] = {
    {"verify",
     [](const fs::path& db, const fs::path&) {
       return std::vector<std::string>{"verify", db.string()};
     },
     {1, 5}},
    // The log of a run that stopped early: verify must read it to say so.
    {"verify_unfinished",
     [](const fs::path& db, const fs::path&) {
       return std::vector<std::string>{"verify", (db / "unfinished").string()};
     },
     {1, 5},
     6},
    {"dump",
     [](const fs::path& db, const fs::path&) {
       return std::vector<std::string>{"dump", db.string()};
     },
     {1}},
    {"map",
     [](const fs::path& db, const fs::path& out) {
       return std::vector<std::string>{"map", db.string(), "--width",
                                       "720", "--output",  (out / "sky.png").string()};
     },
     {1}},
    {"sample",
     [](const fs::path&, const fs::path& out) {
       return std::vector<std::string>{"sample", (out / "catalogue").string()};
     },
     {1}},
};

// What a command gave: its exit code, its standard output and the bytes it
// left in its output folder.
struct command_output {
  int exit_code = -1;
  std::string out;
  folder_bytes files;
};

void clear(const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
}

// The files under dir, at any depth, by their path below it.
folder_bytes tree_bytes(const fs::path& dir) {
  folder_bytes bytes;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file())
      bytes[fs::relative(entry.path(), dir).string()] = testing::read_bytes(entry.path());
  }
  return bytes;
}

class CommandSweep : public ::testing::TestWithParam<command> {
 protected:
  static void SetUpTestSuite() {
    catalogue_ = new temp_dir;
    database_ = new temp_dir;
    write_small_catalogue(catalogue_->path());
    const run_result converted = run_star290(
        {"convert", "--ucac4", (catalogue_->path() / "ucac4").string(), "--tycho2",
         (catalogue_->path() / "tycho2").string(), "--max-mag", "2.0", "--sort", "0.1", "--record",
         "standard", "--output-dir", database_->path().string(), "--quiet"});
    ASSERT_EQ(converted.exit_code, 0) << converted.err;
    // A copy whose log has no "Ready." line.
    const fs::path unfinished = database_->path() / "unfinished";
    fs::create_directory(unfinished);
    for (const auto& entry : fs::directory_iterator(database_->path())) {
      if (entry.is_regular_file())
        fs::copy_file(entry.path(), unfinished / entry.path().filename());
    }
    std::string log = testing::read_text(unfinished / "result.txt");
    log.resize(log.rfind(", Ready."));
    log.resize(log.rfind("\r\n") + 2);
    testing::write_text(unfinished / "result.txt", log);
    database_state_ = new std::map<std::string, std::string>(tree_state(database_->path()));
  }
  static void TearDownTestSuite() {
    delete database_state_;
    delete database_;
    delete catalogue_;
  }

  std::vector<std::string> args() const { return GetParam().args(database_->path(), out_.path()); }

  command_output output_of(const run_result& run) const {
    return {run.exit_code, run.out, tree_bytes(out_.path())};
  }

  void SetUp() override {
    const armed_result counted = armed_run(args(), "");
    clean_ = output_of(counted.run);
    ASSERT_EQ(clean_.exit_code, GetParam().clean_exit) << counted.run.err;
    calls_ = counted.calls;
  }

  // Checks what a command struck by `struck` did and left.
  void check(const run_result& run, const struck_call& struck) const {
    const command_output got = output_of(run);
    EXPECT_EQ(tree_state(database_->path()), *database_state_) << "the database was changed";
    if (got.exit_code == clean_.exit_code && got.out == clean_.out && got.files == clean_.files)
      return;  // the fault changed nothing
    // An unfinished database is said to be so first, whatever else is wrong.
    std::vector<int> codes = GetParam().failure_codes;
    if (clean_.exit_code != 0) codes.push_back(clean_.exit_code);
    EXPECT_NE(std::find(codes.begin(), codes.end(), got.exit_code), codes.end())
        << "exit " << got.exit_code << ": " << run.err;
    // The file and the reason, on the standard error or in verify's report.
    const std::string said = run.err + run.out;
    if (!struck.path.empty()) {
      EXPECT_NE(said.find(file_name_of(struck.path)), std::string::npos) << said;
    }
    EXPECT_NE(said.find(io_error_text(struck.error)), std::string::npos) << said;
    // A picture is whole or not there (one that lacks an area skipped is
    // whole too).
    if (got.files.count("sky.png") != 0) {
      const std::vector<std::uint8_t>& png = got.files.at("sky.png");
      const std::vector<std::uint8_t> end = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
      EXPECT_TRUE(png.size() > end.size() && std::equal(end.begin(), end.end(), png.end() - 8))
          << "a picture cut short: " << png.size() << " bytes";
    }
  }

  static temp_dir* catalogue_;
  static temp_dir* database_;
  static std::map<std::string, std::string>* database_state_;
  temp_dir out_;
  command_output clean_;
  std::map<file_call, std::int64_t> calls_;
};
temp_dir* CommandSweep::catalogue_ = nullptr;
temp_dir* CommandSweep::database_ = nullptr;
std::map<std::string, std::string>* CommandSweep::database_state_ = nullptr;

TEST_P(CommandSweep, EveryCallOfEachKindFailedInTurn) {
  const bool full = full_sweep();
  for (const file_call kind : testing::all_file_calls()) {
    sweep_line line{GetParam().name, kind, calls_[kind], 0, 0};
    for (const std::int64_t k : calls_to_fault(calls_[kind], full)) {
      const file_fault fault{kind, k, "", testing::fault_effect::fail, error_for(k)};
      clear(out_.path());
      const armed_result faulted = armed_run(args(), testing::fault_text(fault));
      if (faulted.struck.empty()) break;
      SCOPED_TRACE(testing::fault_text(fault) + ": " + testing::struck_text(faulted.struck[0]));
      const int before = failures_so_far();
      check(faulted.run, faulted.struck[0]);
      // A clean rerun over what the faulted one left.
      const run_result rerun = run_star290(args());
      EXPECT_EQ(rerun.exit_code, clean_.exit_code);
      EXPECT_EQ(rerun.out, clean_.out);
      EXPECT_EQ(differences(tree_bytes(out_.path()), clean_.files), "");
      ++line.faulted;
      if (failures_so_far() != before) ++line.failures;
      if (line.failures == 5) break;
    }
    record_sweep(line);
  }
}

INSTANTIATE_TEST_SUITE_P(FaultSweep, CommandSweep, ::testing::ValuesIn(commands),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace star290::faults
