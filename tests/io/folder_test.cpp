/*
 * Checks how folders are listed, made and removed, how paths are told apart, and a few questions
 * about processes and cores. Each test that touches the disk builds its own temporary folder,
 * mostly with std::filesystem and write_text, calls one function and looks at the result, usually
 * through kind_of, so a fault in kind_of would show in many tests at once. Making a folder reports
 * failure by throwing an io_error with the path and a code, while listing or removing what is not
 * there passes quietly. Pipes, links and core limits are tested outside Windows only, and Windows'
 * own error codes and path forms only there.
 */
#include "io/folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <sched.h>
#endif

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "io/input_file.h"
#include "io/io_error.h"
#include "io/path_text.h"
#include "io/process.h"
#include "support/temp_dir.h"

namespace star290 {
namespace {

using testing::temp_dir;
using testing::write_text;

// names() gives the spelling found on the disk, while may_hold() ignores the case of ASCII
// letters. A folder inside counts as a name like any file.
TEST(FolderListing, HoldsWhatTheFolderHoldsWhateverTheCase) {
  temp_dir dir;
  write_text(dir / "TYC_0101.290", "x");
  write_text(dir / "tyc_0102.290", "x");
  std::filesystem::create_directory(dir / "tyc_0103.290");
  const folder_listing listing(dir.path());
  ASSERT_TRUE(listing.listed());
  std::vector<std::string> names = listing.names();
  // Sorted because a folder is listed in no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"TYC_0101.290", "tyc_0102.290", "tyc_0103.290"}));

  // A no has to be certain, a yes only says that opening is worth a try. "tyc_0101.29" is a no
  // although it begins a name that is there: the whole name has to match.
  const struct {
    const char* name;
    bool may_hold;
  } cases[] = {
      {"TYC_0101.290", true},
      {"tyc_0101.290", true},
      {"Tyc_0102.290", true},
      {"tyc_0103.290", true},
      {"tyc_0104.290", false},
      {"tyc_0101.29", false},
      {"", false},
      {"\xC3\x84_0101.290", true},  // not ASCII: only an open tells
  };
  for (const auto& c : cases) EXPECT_EQ(listing.may_hold(c.name), c.may_hold) << c.name;
}

// A listing that failed does not throw. It has no names, yet answers yes to may_hold, since a no
// would make a caller pass over files that may well be there.
TEST(FolderListing, LeavesEveryNamePossibleWhereItCannotList) {
  temp_dir dir;
  write_text(dir / "file", "x");
  for (const auto& path : {dir / "absent", dir / "file"}) {
    const folder_listing listing(path);
    EXPECT_FALSE(listing.listed()) << path;
    EXPECT_TRUE(listing.names().empty()) << path;
    EXPECT_TRUE(listing.may_hold("tyc_0101.290")) << path;
  }
}

TEST(KindOf, TellsFoldersFilesAndNothing) {
  temp_dir dir;
  write_text(dir / "file", "x");
  // The last case goes through a file as if it were a folder. The system reports that differently
  // from a missing name, but both have to come out as nothing.
  const struct {
    std::filesystem::path path;
    path_kind kind;
  } cases[] = {
      {dir.path(), path_kind::folder},
      {dir / "file", path_kind::file},
      {dir / "absent", path_kind::nothing},
      {dir / "file" / "below", path_kind::nothing},
  };
  for (const auto& c : cases) EXPECT_EQ(kind_of(c.path), c.kind) << c.path;

  EXPECT_EQ(regular_file_size((dir / "file").string()), 1);
  // A folder has no size here, not a size of 0, which would look like an empty file.
  EXPECT_EQ(regular_file_size(dir.path().string()), std::nullopt);
  EXPECT_FALSE(regular_file_exists((dir / "absent").string()));
}

#ifndef _WIN32
// A pipe counts as a file to look at but not as a regular one; links are
// followed, and a link to nothing is nothing.
TEST(KindOf, FollowsLinksAndCountsPipesAsFiles) {
  temp_dir dir;
  write_text(dir / "file", "x");
  // Nothing ever writes to this pipe, so a check that opened it for plain reading would wait
  // forever.
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  std::filesystem::create_symlink(dir / "file", dir / "link");
  std::filesystem::create_symlink(dir / "absent", dir / "dangling");
  const struct {
    std::filesystem::path path;
    path_kind kind;
  } cases[] = {
      {dir / "pipe", path_kind::file},
      {dir / "link", path_kind::file},
      {dir / "dangling", path_kind::nothing},
  };
  for (const auto& c : cases) EXPECT_EQ(kind_of(c.path), c.kind) << c.path;

  EXPECT_TRUE(regular_file_exists((dir / "link").string()));
  // This question is narrower than kind_of, which calls the same pipe a file.
  EXPECT_FALSE(regular_file_exists((dir / "pipe").string()));
}
#endif

TEST(MakeFolders, MakesTheMissingOnesAndNamesThePathItFailedOn) {
  temp_dir dir;
  make_folders(dir / "a" / "b");
  make_folders(dir / "a" / "b");  // already there
  EXPECT_EQ(kind_of(dir / "a" / "b"), path_kind::folder);

  write_text(dir / "file", "x");
  // Something of that name being there is not enough: it has to be a folder, or the call throws.
  EXPECT_THROW(make_folders(dir / "file"), io_error);
  try {
    make_folders(dir / "file" / "c");
    FAIL() << "a folder below a file was made";
  } catch (const io_error& error) {
    // The error carries the path that was asked for, not the file above it that stands in the way.
    EXPECT_EQ(error.path(), (dir / "file" / "c").string());
    EXPECT_EQ(error.action(), file_action::making_folder);
    // Only that there is a code is checked, since its value differs between systems.
    EXPECT_NE(error.code(), 0);
  }
}

// A path beyond 260 characters: folders made, listed and removed there as
// anywhere (Windows takes such paths in their \\?\ form only).
TEST(FolderTree, IsMadeListedAndRemovedBeyond260Characters) {
  temp_dir dir;
  // Each pass of the loop below adds a separator and 28 characters, so the path ends up between
  // 300 and 328 long, however short the temporary folder's own path is.
  std::filesystem::path deep = dir / "tree";
  while (deep.string().size() < 300) deep /= "a-folder-name-of-some-length";
  make_folders(deep);
  write_text(deep / "z001", "x");
  make_folders(deep / "inner");
  EXPECT_EQ(kind_of(deep / "z001"), path_kind::file);
  const folder_listing listing(deep);
  ASSERT_TRUE(listing.listed());
  std::vector<std::string> names = listing.names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"inner", "z001"}));

  remove_folder_tree(dir / "tree");
  EXPECT_EQ(kind_of(dir / "tree"), path_kind::nothing);
  // The removal stops at the folder it was given and leaves the one above.
  EXPECT_EQ(kind_of(dir.path()), path_kind::folder);
}

#ifdef _WIN32
// Folder errors carry Windows' own code and words, whatever the C library
// would make of them, and name the path as it was given.
TEST(MakeFolders, FailsWithWindowsOwnCodeAndWords) {
  temp_dir dir;
  write_text(dir / "file", "x");
  struct refused {
    std::string path;
    std::string text;
  };
  // The texts are compared as they stand, with %s left unfilled, because the path travels apart
  // from the text. A code with no words of its own shows as its number.
  const std::vector<refused> cases = {
      {(dir / "file" / "out").string(), "Invalid file name - %s"},  // a file in the way
      {(dir / "bad<name").string(), "I/O error 123"},
      {"Q:\\out", "The specified file was not found"},  // no such drive (under Wine)
  };
  for (const refused& c : cases) {
    try {
      make_folders(c.path);
      ADD_FAILURE() << c.path << " was made";
    } catch (const io_error& error) {
      EXPECT_EQ(error.what(), c.text) << c.path;
      EXPECT_EQ(error.path(), c.path);
    }
  }
}

// Only the plain drive path is resolved, its ".." taking away "stars". The other two already begin
// with two backslashes and must not get a second prefix or lose the one they have.
TEST(WholePath, KeepsNetworkAndLongFormsAsGiven) {
  EXPECT_EQ(whole_path("\\\\server\\share\\db2"), "\\\\server\\share\\db2");
  EXPECT_EQ(whole_path("\\\\?\\C:\\stars\\out"), "\\\\?\\C:\\stars\\out");
  EXPECT_EQ(whole_path("C:\\stars\\..\\out"), "C:\\out");
}
#endif

// The name is the stem plus six characters that differ from call to call, so two callers with the
// same stem do not share a folder.
TEST(MakeUniqueFolder, MakesANewFolderEachTimeAndNamesTheOneItCouldNotMake) {
  temp_dir dir;
  const std::string stem = (dir / "cache-").string();
  const std::string first = make_unique_folder(stem);
  const std::string second = make_unique_folder(stem);
  EXPECT_NE(first, second);
  for (const std::string& made : {first, second}) {
    EXPECT_EQ(made.size(), stem.size() + 6) << made;
    // rfind from position 0 can only match at the start, so this asks whether the name begins with
    // the stem.
    EXPECT_EQ(made.rfind(stem, 0), 0u) << made;
    EXPECT_EQ(kind_of(made), path_kind::folder) << made;
  }

  const std::string in_nothing = (dir / "absent" / "cache-").string();
  try {
    make_unique_folder(in_nothing);
    FAIL() << "a folder was made in a folder that is not there";
  } catch (const io_error& error) {
    // Only the start of the path can be checked, since the six characters that were tried are not
    // known here.
    EXPECT_EQ(error.path().rfind(in_nothing, 0), 0u) << error.path();
    EXPECT_NE(error.code(), 0);
  }
}

TEST(MayBeRunning, ThisProcessIsAndOneThatNeverWasIsNot) {
  EXPECT_GT(process_id(), 0);
  EXPECT_TRUE(may_be_running(process_id()));
  // Above any process id the system hands out.
  EXPECT_FALSE(may_be_running(999999999));
}

#ifndef _WIN32
// A process held to fewer cores (taskset, a container) counts those, not
// the machine's.
TEST(UsableCores, AreThoseTheProcessMayRunOn) {
  cpu_set_t all;
  // Keeps the cores allowed at the start, both as the expected count and to put them back at the
  // end.
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  EXPECT_EQ(usable_cores(), CPU_COUNT(&all));
  cpu_set_t first;
  CPU_ZERO(&first);
  // Looks for the first core this process is allowed. Core 0 cannot be taken for granted: in a
  // container it may be left out, and setting it would then fail.
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &all)) continue;
    CPU_SET(cpu, &first);
    break;
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof first, &first), 0);
  // EXPECT rather than ASSERT, so that a wrong count still reaches the line that gives the cores
  // back to the tests that run later in this process.
  EXPECT_EQ(usable_cores(), 1);
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
}

TEST(RemoveFolderTree, TakesAwayLinksNotWhatTheyName) {
  temp_dir dir;
  make_folders(dir / "kept");
  write_text(dir / "kept" / "file", "x");
  make_folders(dir / "tree" / "inner");
  write_text(dir / "tree" / "inner" / "file", "x");
  // One link to a folder and one to a file, both leading out of the tree. A removal that followed
  // the first would empty "kept".
  std::filesystem::create_directory_symlink(dir / "kept", dir / "tree" / "folder_link");
  std::filesystem::create_symlink(dir / "kept" / "file", dir / "tree" / "file_link");
  remove_folder_tree(dir / "tree");
  EXPECT_EQ(kind_of(dir / "tree"), path_kind::nothing);
  // The content is read as well, since a file that was emptied would still be there.
  EXPECT_EQ(testing::read_text(dir / "kept" / "file"), "x");
  // A file in place of the folder goes too, and nothing there is no failure.
  remove_folder_tree(dir / "kept" / "file");
  remove_folder_tree(dir / "absent");
  EXPECT_EQ(kind_of(dir / "kept" / "file"), path_kind::nothing);
}
#endif

// Made for clearing away a file left half written: a folder of that name stays, and neither that
// nor a missing file may throw.
TEST(RemoveRegularFile, TakesAwayFilesOnly) {
  temp_dir dir;
  write_text(dir / "cut_short.png", "x");
  std::filesystem::create_directory(dir / "folder");
  remove_regular_file(dir / "cut_short.png");
  remove_regular_file(dir / "folder");
  remove_regular_file(dir / "absent");
  EXPECT_EQ(kind_of(dir / "cut_short.png"), path_kind::nothing);
  EXPECT_EQ(kind_of(dir / "folder"), path_kind::folder);
}

}  // namespace
}  // namespace star290
