// Reading a database where the system fails: verify, dump and map say which
// file or folder failed and why, with the exit code of an I/O error, and
// never take a failure for a missing file or a finished run.
#include <gtest/gtest.h>

#include "fault_support.h"
#include "sweep_support.h"

namespace star290::faults {
namespace {

using testing::temp_dir;

TEST(DatabaseReadFaults, NameTheFileOrFolderThatFailed) {
  temp_dir catalogue;
  write_small_catalogue(catalogue.path());
  temp_dir db;
  ASSERT_EQ(run_star290({"convert", "--ucac4", (catalogue / "ucac4").string(), "--max-mag", "2.0",
                         "--output-dir", db.path().string(), "--quiet"})
                .exit_code,
            0);
  // The log of a run that stopped early.
  std::string log = testing::read_text(db / "result.txt");
  testing::write_text(db / "result.txt", log.substr(0, log.find("Ready.")));
  const std::string folder = db.path().string();
  struct row {
    const char* name;
    std::vector<std::string> args;
    std::string faults;
    int exit_code;
    std::string said;
  };
  const row rows[] = {
      {"a log that cannot be read is no finished run",
       {"verify", folder},
       "read@result.txt=EIO",
       1,
       "star290: cannot read " + (db / "result.txt").string() + ": I/O error 5 ("},
      {"a folder that cannot be listed is not one without a database",
       {"dump", folder},
       "list=EACCES",
       1,
       "star290: cannot read " + folder + ": File access denied ("},
      {"a file that cannot be opened is not missing",
       {"verify", folder},
       "open@uc4_0101.290=EMFILE",
       6,
       "uc4_0101.290: cannot be opened (Too many open files)"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const armed_result result = armed_run(r.args, r.faults);
    EXPECT_EQ(result.run.exit_code, r.exit_code) << result.run.err;
    EXPECT_NE((result.run.err + result.run.out).find(r.said), std::string::npos)
        << result.run.err << result.run.out;
  }
}

}  // namespace
}  // namespace star290::faults
