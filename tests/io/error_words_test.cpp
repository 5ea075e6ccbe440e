// The one vocabulary of errors: what was being done, why and what to do.
#include "io/error_words.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace star290 {
namespace {

using testing::temp_dir;
using testing::write_text;

// The words that differ between the systems: Windows has no chmod nor
// ulimit, and a file too large there is one FAT32 cannot hold.
#ifdef _WIN32
const std::string readable_hint =
    "give your user the right to read it (the file's Properties, Security)";
const std::string too_large_reason =
    "file too large for the file system (FAT32 holds at most 4 GB a file)";
const std::string too_large_hint = "use a drive formatted with NTFS or exFAT";
#else
const std::string readable_hint = "make the file readable (chmod a+r)";
const std::string too_large_reason =
    "file too large for the limit on file sizes (ulimit -f) or the file system";
// The size-limit row appends " or choose another folder with --output-dir" to this hint, so it has
// to read as the first half of a sentence, with no full stop.
const std::string too_large_hint = "raise the limit";
#endif

// Two hints for one option. Refused permission expects the writable one, a read-only file system
// or a vanished file the another one, and a full disk expects "choose another folder" joined by "
// or " to its own advice.
const write_place_hints output_dir{"choose another folder with --output-dir",
                                   "choose a folder you may write to with --output-dir"};

// The rows build their errors by hand, so no disk has to fill up and no permission has to be taken
// away. Only where words_for needs the state of the disk does a real file or folder stand behind
// the path.
TEST(words_for, say_what_was_done_why_and_what_to_do) {
  temp_dir dir;
  const std::string cut = (dir / "z005").string();
  // 50 bytes are less than one record of 78, so the file ends inside its first. cut_record is
  // passed the name and the record size but not the 50, which therefore has to be found on the
  // disk.
  write_text(dir / "z005", std::string(50, 'x'));
  const std::string long_cut = (dir / "z006").string();
  write_text(dir / "z006", "");
  // The size is set without writing the data. 78 * 15827 = 1234506 leaves 61 bytes over, so this
  // file too ends inside a record, and it is large enough to show the commas in 1,234,567.
  std::filesystem::resize_file(dir / "z006", 1234567);
  // No file is made under this name, so there is no size to quote: the expected reason speaks of
  // the decompressed data instead.
  const std::string compressed = (dir / "z007").string();  // only z007.gz is there
  std::filesystem::create_directory(dir / "tyc_0101.290");
  // This folder has to exist. EACCES on /out/result.txt means a missing permission, and only a
  // look at the path tells that the same code here comes from a folder of that name.
  const std::string folder_in_the_way = (dir / "tyc_0101.290").string();

  // An empty place stands for output with no option to redirect it: the hint then ends after its
  // first half, as in "free some space" alone.
  struct row {
    const char* name;
    io_error error;
    write_place_hints place;
    const char* doing;
    std::string reason;
    std::string hint;
  };
  // Rows that give no file_action expect "cannot write", which is what the shorter constructor
  // stands for. The action matters beyond that word: ENOENT is "no such file" when reading, but
  // when writing it blames the folder.
  const row rows[] = {
      {"reading without permission",
       io_error(EACCES, "File access denied", "/cat/z001", file_action::reading), output_dir,
       "cannot read", "no permission to read it", readable_hint},
      {"writing without permission",
       io_error(EACCES, "File access denied", "/out/result.txt", file_action::writing), output_dir,
       "cannot write", "no permission to write in /out", output_dir.writable},
      {"a read-only file system", io_error(EROFS, "File access denied", "/out/result.txt"),
       output_dir, "cannot write", "read-only file system", output_dir.another},
      {"a missing input", io_error(ENOENT, "x", "/cat/z001", file_action::reading), output_dir,
       "cannot read", "no such file", ""},
      {"a written file gone", io_error(ENOENT, "x", "/out/tyc_0101.290"), output_dir,
       "cannot write", "the file is gone from /out, or /out takes no new files",
       output_dir.another},
      {"a folder read as a file", io_error(EISDIR, "x", "/cat/z001", file_action::reading),
       output_dir, "cannot read", "it is a folder", ""},
      {"a folder in the way of a file", io_error(EISDIR, "x", "/out/tyc_0101.290"), output_dir,
       "cannot write", "there is a folder of that name in the way", ""},
      {"a folder in the way, as Windows refuses it",
       io_error(EACCES, "File access denied", folder_in_the_way), output_dir, "cannot write",
       "there is a folder of that name in the way", ""},
      {"a folder below a file", io_error(ENOTDIR, "x", "/out/file/db", file_action::making_folder),
       output_dir, "cannot create the folder", "part of the path is a file, not a folder", ""},
      {"a full disk", io_error(ENOSPC, "Disk full", "/out/tyc_0101.290"), output_dir,
       "cannot write", "no space left on the device holding /out",
       "free some space or choose another folder with --output-dir"},
      {"a full disk under the standard output, no place to choose",
       io_error(ENOSPC, "Disk full", standard_output_name),
       {},
       "cannot write",
       "no space left on the device",
       "free some space"},
      {"a limit on file sizes", io_error(EFBIG, "I/O error 27", "/out/result.txt"), output_dir,
       "cannot write", too_large_reason,
       too_large_hint + " or choose another folder with --output-dir"},
      {"a cut record", io_error::cut_record("Stream read error", cut, "UCAC4", 78), output_dir,
       "cannot read",
       "the file holds 50 bytes and ends inside a record; a UCAC4 record is 78 bytes",
       "the file is cut short: fetch it again"},
      {"a large file cut",
       io_error::cut_record("Stream read error", long_cut, "UCAC4", 78),
       {},
       "cannot read",
       "the file holds 1,234,567 bytes and ends inside a record; a UCAC4 record is 78 bytes",
       "the file is cut short: fetch it again"},
      {"a cut record in compressed data",
       io_error::cut_record("Stream read error", compressed, "UCAC4", 78), output_dir,
       "cannot read", "its decompressed data ends inside a record; a UCAC4 record is 78 bytes",
       "the file is cut short: fetch it again"},
      {"a file that shrank",
       io_error::shrunk("Read beyond end of file", "/db/tyc_0101.290"),
       {},
       "cannot read",
       "the file became shorter while it was read",
       "read it again once nothing else changes it"},
      {"a drawing that failed", io_error::drawing("out of memory", "/pictures/sky.png"), output_dir,
       "cannot draw", "the picture could not be drawn", ""},
  };
  for (const row& r : rows) {
    // Names the row in a failure message. The checks below are EXPECT, so one wrong row does not
    // hide those after it.
    SCOPED_TRACE(r.name);
    const error_words words = words_for(r.error, r.place);
    EXPECT_EQ(words.doing, r.doing);
    // The path and the text have no column of their own: they must come through from the error
    // unchanged.
    EXPECT_EQ(words.path, r.error.path());
    EXPECT_EQ(words.text, r.error.what());
    EXPECT_EQ(words.reason, r.reason);
    // An empty hint is checked as well: where there is no advice to give, as for a missing input,
    // none may be made up.
    EXPECT_EQ(words.hint, r.hint);
  }
}

}  // namespace
}  // namespace star290
