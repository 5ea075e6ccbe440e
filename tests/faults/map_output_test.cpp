// The sky map written where it cannot be: a read-only folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include "cli/database_test_support.h"
#include "fault_support.h"

namespace star290::faults {
namespace {

using MapOutput = testing::Inspect;

TEST_F(MapOutput, AReadOnlyFolderGivesAnErrorNamingTheFile) {
  const fs::path folder = copy / "pictures";
  fs::create_directory(folder);
  child_setup setup;
  std::string why = "File access denied";
  const fs::path png = folder / "sky.png";
  const std::vector<std::string> args = {"map", database_->path().string(), "--output",
                                         png.string()};
  run_result result;
  if (read_only_mounts_available()) {
    setup.read_only_folder = folder;
    result = run_star290(args, setup);
  } else if (geteuid() != 0) {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    result = run_star290(args, setup);
  } else {
    // Root without mount namespaces writes anywhere: what the system would say.
    result = armed_run(args, "open@sky.png=EROFS").run;
  }

  EXPECT_EQ(result.exit_code, 1) << result.err;
  // The file, the designed text, then why and what to do.
  EXPECT_EQ(result.err.rfind("star290: cannot write " + png.string() + ": " + why + " (", 0), 0u)
      << result.err;
  EXPECT_NE(result.err.find("choose another folder with --output"), std::string::npos);
  EXPECT_FALSE(fs::exists(png));
}

}  // namespace
}  // namespace star290::faults
