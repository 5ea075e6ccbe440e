// The database never leaves its output folder: abbreviations and output
// folders with separators, "..", long names, blanks and non-ASCII characters
// are either accepted and write inside the folder only, or refused with a
// reason before anything is written.
#include <gtest/gtest.h>

#include <optional>

#include "fault_support.h"
#include "stardb/area_format.h"
#include "ucac4/zone_records.h"

namespace star290::faults {
namespace {

using testing::record_of_mag10;
using testing::temp_dir;
using testing::write_zone_file;
using testing::zone_record;

enum class outcome { accepted, refused, io_error };

struct naming_case {
  const char* name;
  std::optional<std::string> abbreviation;  // nothing: the default
  std::string output_dir;                   // relative to the parent folder
  outcome expected;
  std::string message;        // part of stderr
  std::string lands_in = {};  // accepted: where the files go, if not output_dir
};

class OutputFolder : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    catalogue_ = new temp_dir;
    write_zone_file(catalogue_->path() / "z001", std::vector<zone_record>(3, record_of_mag10(120)));
  }
  static void TearDownTestSuite() { delete catalogue_; }

  // Runs every case in a parent folder of its own and compares the parent's
  // entries before and after.
  void check(const naming_case& c) {
    SCOPED_TRACE(c.name);
    temp_dir parent;
    fs::create_directory(parent / "db");
    const auto before = tree_state(parent.path());
    std::vector<std::string> args{"convert", "--ucac4", catalogue_->path().string(), "--output-dir",
                                  (parent.path() / c.output_dir).string()};
    if (c.abbreviation) args.push_back("--abbreviation=" + *c.abbreviation);
    const run_result result = run_star290(args);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    const auto after = tree_state(parent.path());

    if (c.expected != outcome::accepted) {
      EXPECT_EQ(result.exit_code, c.expected == outcome::refused ? 2 : 1) << result.err;
      if (c.expected == outcome::refused) {
        EXPECT_EQ(after, before);
      }
    } else {
      // The catalogue holds z001 alone: the database lacks the other zones.
      EXPECT_EQ(result.exit_code, 7) << result.err;
    }
    // Whatever was written is inside the folder the files are meant for.
    const std::string home =
        fs::path(c.lands_in.empty() ? c.output_dir : c.lands_in).lexically_normal().string() + "/";
    int area_files = 0;
    for (const auto& [name, state] : after) {
      if (before.count(name) != 0 || name.back() == '/') continue;
      EXPECT_EQ(name.rfind(home, 0), 0u) << name << " is outside " << home;
      if (name.ends_with(".290")) ++area_files;
    }
    if (c.expected == outcome::accepted) {
      EXPECT_EQ(area_files, 290);
    }
  }

  static temp_dir* catalogue_;
};
temp_dir* OutputFolder::catalogue_ = nullptr;

TEST_F(OutputFolder, Abbreviations) {
  const std::string refused = "cannot start the area file names";
  const naming_case cases[] = {
      {"blank inside", "a b", "db", outcome::accepted, "database written"},
      {"accented letters", "\xC3\xA9t\xC3\xA9", "db", outcome::accepted, "database written"},
      {"CJK character", "\xE6\x98\x9F", "db", outcome::accepted, "database written"},
      {"four characters, more than the window's box takes", "abcd", "db", outcome::refused,
       "at most 3 characters"},
      {"200 characters", std::string(200, 'a'), "db", outcome::refused, "at most 3 characters"},
      {"leading dash", "-x", "db", outcome::accepted, "database written"},
      {"slash", "a/b", "db", outcome::refused, refused},
      {"backslash", "a\\b", "db", outcome::refused, refused},
      {"two dots, an ordinary name", "..", "db", outcome::accepted, "(.._*.290"},
      {"empty, as the window's empty box", "", "db", outcome::accepted, "(_*.290"},
      {"into the parent", "../", "db", outcome::refused, refused},
      {"absolute path", "/x", "db", outcome::refused, refused},
      {"refused before a new folder is made", "a/b", "new", outcome::refused, refused},
  };
  for (const auto& c : cases) check(c);
}

TEST_F(OutputFolder, OutputFolders) {
  const naming_case cases[] = {
      {"blank inside", std::nullopt, "my db", outcome::accepted, "database written"},
      {"non-ASCII, nested", std::nullopt, "\xC3\xA9toiles/\xE6\x98\x9F", outcome::accepted,
       "database written"},
      {"backslash is a character", std::nullopt, "db\\sub", outcome::accepted, "database written"},
      {"through a parent step", std::nullopt, "a/../b", outcome::accepted, "database written", "b"},
      {"200 characters", std::nullopt, std::string(200, 'd'), outcome::accepted,
       "database written"},
      {"name longer than the file system takes", std::nullopt, std::string(300, 'd'),
       outcome::io_error, "cannot create the output folder"},
  };
  for (const auto& c : cases) check(c);
}

}  // namespace
}  // namespace star290::faults
