// The file layer's fault seam: which calls a fault strikes, and that a call
// interrupted by a signal or moving fewer bytes than asked changes nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <numeric>

#include "io/binary_file.h"
#include "io/folder.h"
#include "io/input_file.h"
#include "io/io_error.h"
#include "support/file_faults.h"
#include "support/temp_dir.h"

namespace star290 {
namespace {

using testing::fault_effect;
using testing::file_call;
using testing::file_fault;
using testing::file_faults;
using testing::temp_dir;

// The values count up and wrap around, repeating every 256 bytes. A piece lost, doubled or moved
// by anything but a multiple of 256 therefore shows up when the bytes are compared.
std::string bytes_of(std::size_t size) {
  std::string bytes(size, '\0');
  std::iota(bytes.begin(), bytes.end(), '\0');
  return bytes;
}

// Makes a folder, writes a file in it in the ways the program does, reads it
// back in the ways the program does, lists the folder and removes it.
std::string round_trip(const temp_dir& dir, const std::string& bytes) {
  // Two levels, so that making and removing the folders takes more than one call each.
  const std::string folder = (dir / "a" / "b").string();
  make_folders(folder);
  const std::string path = join_path(folder, "file");
  binary_file out = binary_file::create(path);
  // Half the bytes go out here and half as records below. The size has to be even, or the last
  // byte would be left out.
  out.write(bytes.data(), bytes.size() / 2);
  out.write_records(bytes.data() + bytes.size() / 2, bytes.size() / 2, 1);
  // Puts the same ten bytes where they already are: the call is exercised, the content stays.
  out.write_at(0, bytes.data(), 10);
  // The seek to the end and the cut to the size already reached change nothing either; they are
  // here so that a fault can strike them.
  out.seek(out.size());
  out.truncate(static_cast<std::int64_t>(bytes.size()));
  out.close();
  std::string back(bytes.size(), '\0');
  binary_file::open_existing(path).read_at(0, back.data(), back.size());
  std::string whole;
  // False is success here: these readers report a failure in what they return, whereas binary_file
  // throws an io_error.
  EXPECT_FALSE(read_whole_file(path, whole));
  EXPECT_EQ(whole, back);
  input_file in;
  EXPECT_FALSE(in.open(path));
  std::string streamed(bytes.size(), '\0');
  EXPECT_EQ(in.read_fully(streamed.data(), streamed.size()), bytes.size());
  EXPECT_EQ(streamed, back);
  in.close();
  EXPECT_TRUE(folder_listing(folder).listed());
  remove_folder_tree((dir / "a").string());
  EXPECT_EQ(kind_of((dir / "a").string()), path_kind::nothing);
  // The other two ways of reading were compared with this one, so the caller's single comparison
  // with the original bytes covers all three.
  return back;
}

TEST(FaultSeam, ShortTransfersAndInterruptionsChangeNothing) {
  const std::string bytes = bytes_of(100000);
  struct row {
    file_call kind;
    fault_effect effect;
  };
  // Only reads and writes move bytes and can fall short; an interruption is tried on every kind of
  // call.
  std::vector<row> rows = {{file_call::read, fault_effect::short_transfer},
                           {file_call::write, fault_effect::short_transfer}};
  for (const file_call kind : testing::all_file_calls())
    rows.push_back({kind, fault_effect::interrupt});
  for (const row& r : rows) {
    // Number 0 and an empty path set no limit, so the fault applies to calls of this kind whatever
    // their number or file.
    const file_fault every{r.kind, 0, "", r.effect, 0};
    SCOPED_TRACE(testing::fault_text(every));
    temp_dir dir;
    std::string back;
    {
      // The faults are armed for this block only. The folder and the result are declared outside
      // it, so the comparison and the clean-up of the temporary folder run without faults.
      const file_faults faults({every});
      EXPECT_NO_THROW(back = round_trip(dir, bytes));
      // Without this a row would pass even if its fault never struck a call.
      EXPECT_FALSE(faults.struck().empty());
    }
    EXPECT_EQ(back, bytes);
  }
}

TEST(FaultSeam, StrikesTheNthCallOfAKindOrEveryCallOnAPath) {
  temp_dir dir;
  const std::string a = (dir / "first").string();
  const std::string b = (dir / "second").string();
  // Writes in the order first, second, first, second, with one open and one write for each file.
  const auto write_both = [&] {
    for (int i = 0; i < 2; ++i) {
      for (const std::string& path : {a, b}) {
        binary_file file = binary_file::create(path);
        file.write("x", 1);
      }
    }
  };
  {
    // The third write is the second one on a.
    const file_faults faults({{file_call::write, 3, "", fault_effect::fail, ENOSPC}});
    try {
      write_both();
      FAIL() << "nothing failed";
    } catch (const io_error& error) {
      EXPECT_EQ(error.code(), ENOSPC);
      EXPECT_EQ(error.path(), a);
    }
    // The call that failed is counted too, and the fourth file is never reached. Opens are counted
    // although no fault was set on them.
    EXPECT_EQ(faults.calls(file_call::write), 3);
    EXPECT_EQ(faults.calls(file_call::open), 3);
  }
  {
    // Number 0 with a path strikes whatever the count, and a part of the path is enough to match.
    // The open of "first" goes through, so the error has to name b.
    const file_faults faults({{file_call::open, 0, "second", fault_effect::fail, EROFS}});
    try {
      write_both();
      FAIL() << "nothing failed";
    } catch (const io_error& error) {
      EXPECT_EQ(error.code(), EROFS);
      EXPECT_STREQ(error.what(), "File access denied");
      EXPECT_EQ(error.path(), b);
    }
    // ASSERT, because the next line reads the first element.
    ASSERT_EQ(faults.struck().size(), 1u);
    EXPECT_EQ(faults.struck()[0].path, b);
  }
  // Unarmed again: nothing fails.
  EXPECT_NO_THROW(write_both());
}

// A fault is written as the kind of call, then optionally #number and @path, then = and the effect
// or the name of an error code. Parsing and printing must be exact inverses, so that a fault shown
// in a trace can be used again as it stands.
TEST(FaultSeam, FaultsReadBackFromTheirText) {
  for (const std::string text : {"write#37=ENOSPC", "open@result.txt=EACCES", "read=short",
                                 "stat#2@z001=EINTR", "remove=kill"}) {
    const std::vector<file_fault> faults = testing::faults_from_text(text);
    ASSERT_EQ(faults.size(), 1u) << text;
    EXPECT_EQ(testing::fault_text(faults[0]), text);
  }
  // A semicolon separates several faults in one text.
  EXPECT_EQ(testing::faults_from_text("read=EIO;write=EIO").size(), 2u);
  // An unknown kind of call or error name must throw: if it were skipped, a mistyped fault would
  // leave a test running with nothing armed.
  EXPECT_THROW(testing::faults_from_text("rename=EIO"), std::invalid_argument);
  EXPECT_THROW(testing::faults_from_text("write#3=EWHAT"), std::invalid_argument);
}

}  // namespace
}  // namespace star290
