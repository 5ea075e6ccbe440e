// The support of the tests that look inside a converted database: the
// database itself, converted once, and the star290 executable.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "run/conversion_run.h"
#include "sample/sample_catalogue.h"
#include "stardb/database_check.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

// Gives the inspection tests a finished database and the means to run star290 on it, read it and
// damage it. The Inspect suite writes a sample catalogue and converts it once, inside the test
// process through run_conversion and a fake_host. Tests that only read use file and database_
// directly; tests that change something first call copy_database, then edit the copied files and
// pass the copy to check or run_star290. The shared database must stay as converted, because later
// tests of the suite rely on it.
extern char** environ;

namespace star290::testing {

namespace fs = std::filesystem;
using bytes = std::vector<std::uint8_t>;

struct command_result {
  int exit_code = -1;
  std::string out;
  std::string err;
};

inline command_result run_star290(std::vector<std::string> args) {
  temp_dir io;
  // The program path goes in before the pointers are taken, because an insertion moves the strings
  // and would leave earlier pointers dangling.
  args.insert(args.begin(), STAR290_EXE);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (io / "out").c_str(), O_WRONLY | O_CREAT, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (io / "err").c_str(), O_WRONLY | O_CREAT, 0644);
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, a value no normal exit can have, so it fails whatever exit
  // code a test expects.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(io / "out"),
          read_text(io / "err")};
}

// One database converted from the sample catalogue for all tests: both
// catalogues, standard records, sorted at 0.1 magnitude.
class Inspect : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    catalogue_ = new temp_dir;
    database_ = new temp_dir;
    sample::sample_options options;
    options.stars_per_zone = 3;
    options.tycho2_only_stars = 120;
    sample::write_sample_catalogue(catalogue_->path(), options);
    fake_host h;
    h.settings.tycho2 = h.settings.ucac4 = true;
    h.settings.tycho2_folder = (catalogue_->path() / "tycho2").string();
    h.settings.ucac4_folder = (catalogue_->path() / "ucac4").string();
    h.settings.short_records = false;
    h.settings.sorting = sort_choice::tenth;
    run_options run;
    run.output_dir = database_->path();
    // Without a complete database the tests would have nothing valid to inspect, so a failed
    // conversion is reported here.
    ASSERT_EQ(run_conversion(h, run), run_outcome::completed);
  }
  static void TearDownTestSuite() {
    delete database_;
    delete catalogue_;
  }

  static fs::path file(const std::string& area) {
    return database_->path() / ("tyc_" + area + ".290");
  }
  // Takes off the 110 byte header and divides by the 11 bytes of a standard record: a file of 143
  // bytes holds (143 - 110) / 11 = 3 records. An incomplete record at the end is not counted.
  static std::size_t records_in(const fs::path& path) { return (fs::file_size(path) - 110) / 11; }

  // A copy of the database to damage.
  void copy_database() { fs::copy(database_->path(), copy.path(), fs::copy_options::recursive); }
  fs::path copied(const std::string& area) const { return copy / ("tyc_" + area + ".290"); }

  // The default step is the one the database was sorted with. With 0 or less, sort_step in the
  // options is left untouched.
  static database_report check(const fs::path& dir, double sort_step = 0.1) {
    check_options options;
    if (sort_step > 0) options.sort_step = sort_step;
    return check_database(dir, "tyc", options);
  }

  // Belongs to the single test, unlike the two static folders, so damage done in one test does not
  // reach another. It is empty until copy_database is called.
  temp_dir copy;
  inline static temp_dir* catalogue_ = nullptr;
  inline static temp_dir* database_ = nullptr;
};

inline fs::path in(const fs::path& dir, const std::string& area) {
  return dir / ("tyc_" + area + ".290");
}

// The change works on the whole file in memory and may also lengthen or shorten it, since the
// vector is written back at the size it then has.
inline void edit(const fs::path& path, const std::function<void(bytes&)>& change) {
  bytes b = read_bytes(path);
  change(b);
  write_bytes(path, b);
}

// The first and the last record change places.
inline void swap_ends(bytes& b) {
  // The first record is bytes 110 to 120, right behind the header, and the last one is the final
  // 11 bytes. The file must hold at least two records, as the ranges may not overlap.
  std::swap_ranges(b.begin() + 110, b.begin() + 121, b.end() - 11);
}

}  // namespace star290::testing
