// Writes that fail: a file size limit reached in the middle of a record or of
// a log line (the same short write that a nearly full disk gives), and an
// output folder that cannot be written at all.
#include <gtest/gtest.h>
#include <unistd.h>

#include "fault_support.h"
#include "stardb/area_format.h"
#include "ucac4/zone_records.h"

namespace star290::faults {
namespace {

using testing::read_text;
using testing::record_of_mag10;
using testing::temp_dir;
using testing::write_zone_file;
using testing::zone_record;

constexpr std::size_t short_size = 7;

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class WriteFailure : public ::testing::Test {
 protected:
  // z001 alone with `stars` stars of magnitude 12 in one area.
  void write_zone(int stars) {
    fs::create_directory(catalogue / "ucac4");
    write_zone_file(
        catalogue / "ucac4" / "z001",
        std::vector<zone_record>(static_cast<std::size_t>(stars), record_of_mag10(120)));
  }
  std::vector<std::string> convert(const std::string& sort) const {
    return {"convert",      "--ucac4",          (catalogue / "ucac4").string(), "--sort", sort,
            "--output-dir", out.path().string()};
  }

  temp_dir catalogue;
  temp_dir out;
};

TEST_F(WriteFailure, FileSizeLimitInsideARecordLeavesTheRecordsThatFit) {
  write_zone(100);
  child_setup setup;
  // Room for 50 records and 3 bytes of the 51st.
  setup.file_size_limit = static_cast<std::int64_t>(header_size + 50 * short_size + 3);
  const run_result result = run_star290(convert("none"), setup);

  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_NE(result.err.find(": I/O error 27 (file too large"), std::string::npos) << result.err;
  EXPECT_TRUE(ends_with(result.err, "choose another folder with --output-dir.\n")) << result.err;
  EXPECT_EQ(area_file_problems(out.path(), "uc4_", short_size), std::vector<std::string>{});
  EXPECT_EQ(area_records(out.path(), "uc4_", short_size), 50);
  EXPECT_EQ(log_problems(read_text(out / "result.txt")), std::vector<std::string>{});
}

TEST_F(WriteFailure, FileSizeLimitInsideALogLineLeavesTheLinesBefore) {
  // One star and 172 passes: the log outgrows the limit long before any
  // area file does.
  write_zone(1);
  child_setup setup;
  setup.file_size_limit = 1000;
  const run_result result = run_star290(convert("0.1"), setup);

  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_NE(result.err.find(": I/O error 27 (file too large"), std::string::npos) << result.err;
  EXPECT_TRUE(ends_with(result.err, "choose another folder with --output-dir.\n")) << result.err;
  const std::string log = read_text(out / "result.txt");
  EXPECT_NE(log.find("Up_to_mag"), std::string::npos);
  EXPECT_EQ(log_problems(log), std::vector<std::string>{});
  EXPECT_EQ(area_file_problems(out.path(), "uc4_", short_size), std::vector<std::string>{});
}

TEST_F(WriteFailure, HeaderThatDoesNotFitGivesTheHeaderWriteBox) {
  // No room for the first area file's header (as on a full disk): the
  // header-write box, not the general I/O error, and no further file. The
  // file cut inside its header goes: the planetarium would read it.
  write_zone(1);
  child_setup setup;
  setup.file_size_limit = 60;
  const run_result result = run_star290(convert("none"), setup);

  EXPECT_EQ(result.exit_code, 1) << result.err;
  const std::string first = (out / "uc4_0101.290").string();
  EXPECT_TRUE(ends_with(result.err,
                        "star290: Error: ERROR !!! Can\"t create file files. Close "
                        "ORLIMAP (" +
                            first + ": I/O error 27.)\n"))
      << result.err;
  EXPECT_FALSE(fs::exists(first));
  EXPECT_EQ(stray_entries(out.path(), "uc4_"), std::set<std::string>{});
  std::size_t area_files = 0;
  for (const auto& entry : fs::directory_iterator(out.path()))
    area_files += entry.path().extension() == ".290" ? 1 : 0;
  EXPECT_EQ(area_files, 0u);
  const std::string log = read_text(out / "result.txt");
  EXPECT_NE(log.find(", Started\r\n"), std::string::npos);
  EXPECT_EQ(log.find("Up_to_mag"), std::string::npos);
}

TEST_F(WriteFailure, OutputFolderThatCannotBeWritten) {
  write_zone(3);
  fs::create_directory(out / "db");
  child_setup setup;
  std::string expected;
  if (read_only_mounts_available()) {
    // The folder is bound read-only onto itself, in the child's own mounts.
    setup.read_only_folder = out / "db";
    expected = "star290: cannot write " + (out / "db/result.txt").string() +
               ": File access denied (read-only file system); choose another folder with "
               "--output-dir.\n";
  } else if (geteuid() != 0) {
    fs::permissions(out / "db", fs::perms::owner_read | fs::perms::owner_exec);
    expected = "star290: cannot write " + (out / "db/result.txt").string() +
               ": File access denied (no permission to write in " + (out / "db").string() +
               "); choose a folder you may write to with --output-dir.\n";
  } else {
    // Root writes anywhere: a "folder" inside a regular file instead.
    testing::write_text(out / "file", "");
    fs::remove(out / "db");
    fs::create_directory_symlink(out / "file", out / "db");
    expected = "star290: cannot use " + (out / "db").string() +
               " as the output folder: it is a file, not a folder; choose a folder with "
               "--output-dir\n";
  }
  const auto before = tree_state(out.path());
  auto args = convert("0.1");
  args.back() = (out / "db").string();
  const run_result result = run_star290(args, setup);

  EXPECT_EQ(result.exit_code, 1) << result.err;
  EXPECT_TRUE(ends_with(result.err, expected)) << result.err;
  EXPECT_EQ(tree_state(out.path()), before);
}

}  // namespace
}  // namespace star290::faults
