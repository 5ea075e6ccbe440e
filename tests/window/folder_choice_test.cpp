// The folders of the folder boxes: a box's text as a folder, where the
// chooser opens, and what a drop names.
#include "window/folder_choice.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "io/path_text.h"
#include "support/temp_dir.h"

namespace star290::window {
namespace {

namespace fs = std::filesystem;
using star290::testing::temp_dir;
using star290::testing::write_text;

// The path as the functions give it: the system's separators, UTF-8.
std::string shown(const fs::path& path) { return path_text(fs::path(path).make_preferred()); }

class FolderChoice : public ::testing::Test {
 protected:
  FolderChoice() : was_(fs::current_path()) {
    fs::create_directories(dir_ / "cat" / "ucac4");
    write_text(dir_ / "cat" / "ucac4" / "z001", "");
    fs::current_path(dir_.path());
  }
  ~FolderChoice() override { fs::current_path(was_); }

  fs::path root() const { return fs::canonical(dir_.path()); }

 private:
  temp_dir dir_;
  fs::path was_;
};

TEST_F(FolderChoice, ABoxNamesAnAbsoluteFolder) {
  const struct {
    const char* typed;
    fs::path folder;  // under the working folder
  } cases[] = {
      {"", {}},
      {".", {}},
      {"cat/", "cat"},
      {"cat/ucac4/../ucac4", fs::path("cat") / "ucac4"},
      {"~/stars", fs::path("home") / "stars"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const fs::path expected = c.folder.empty() ? root() : root() / c.folder;
    EXPECT_EQ(absolute_folder(c.typed, shown(root() / "home")), shown(expected));
  }
}

TEST_F(FolderChoice, TheChooserOpensAtTheNearestFolderThatIsThere) {
  const struct {
    const char* typed;
    fs::path opens_at;
  } cases[] = {
      {"cat/ucac4", fs::path("cat") / "ucac4"},
      {"cat/ucac4/u4b/deeper", fs::path("cat") / "ucac4"},  // not made yet
      {"cat/ucac4/z001", fs::path("cat") / "ucac4"},        // a file
      {"nothing", {}},
      {"~", "cat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const fs::path expected = c.opens_at.empty() ? root() : root() / c.opens_at;
    EXPECT_EQ(chooser_start(c.typed, shown(root() / "cat")), shown(expected));
  }
}

TEST_F(FolderChoice, ADroppedFileGivesItsFolder) {
  const std::string zones = shown(root() / "cat" / "ucac4");
  EXPECT_EQ(dropped_folder(zones), zones);
  EXPECT_EQ(dropped_folder(shown(root() / "cat" / "ucac4" / "z001")), zones);
  EXPECT_EQ(dropped_folder(zones + "/"), zones);
}

}  // namespace
}  // namespace star290::window
