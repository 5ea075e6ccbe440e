/*
 * Checks how binary_file creates, opens, positions, writes, closes and moves, and which code, text
 * and path its errors carry. The error text functions are tested first, on tables of codes. After
 * that, thrown_by turns an expected exception into a value whose parts can be compared, and the
 * fixture gives each test a fresh folder. Failures are provoked for real, with folders in place of
 * files, a full device, a file size limit and unmapped memory, so several tests are built for one
 * platform only.
 */
#include "io/binary_file.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/resource.h>

#include <csignal>
#endif

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "io/input_file.h"
#include "io/io_error.h"
#include "support/temp_dir.h"

namespace star290 {
namespace {

using testing::open_descriptors;
using testing::read_text;
using testing::temp_dir;
using testing::write_text;

TEST(io_error_text, names_the_user_visible_errors) {
  struct row {
    int code;
    const char* text;
  };
  // Three codes share "File access denied", and a code without a text of its own shows its number,
  // as EIO does with 5. The exception must still keep the original code, because the text alone
  // cannot tell EPERM from EROFS.
  const row rows[] = {
      {ENOENT, "The specified file was not found"},
      {EACCES, "File access denied"},
      {EPERM, "File access denied"},
      {EROFS, "File access denied"},
      {EMFILE, "Too many open files"},
      {ENOSPC, "Disk full"},
      {EBADMSG, "Damaged compressed file"},
      {EIO, "I/O error 5"},
      {EISDIR, "I/O error 21"},
#ifndef _WIN32
      {ETXTBSY, "I/O error 26"},
#endif
  };
  for (const row& r : rows) {
    EXPECT_EQ(io_error_text(r.code), r.text) << "errno " << r.code;
    try {
      throw_io_error(r.code);
    } catch (const io_error& e) {
      EXPECT_EQ(e.code(), r.code);
      EXPECT_STREQ(e.what(), r.text);
    }
  }
}

#ifdef _WIN32
TEST(windows_error_text, names_the_user_visible_system_codes) {
  struct row {
    unsigned long code;
    const char* text;
  };
  const row rows[] = {
      {2, "The specified file was not found"},
      {3, "Invalid file name - %s"},
      {4, "Too many open files"},
      {5, "File access denied"},
      {112, "Disk full"},
      {19, "I/O error 19"},
      {32, "I/O error 32"},
  };
  for (const row& r : rows) EXPECT_EQ(windows_error_text(r.code), r.text) << r.code;
}
#endif

TEST(error_box_text, adds_a_full_stop_unless_the_text_ends_in_punctuation) {
  EXPECT_EQ(error_box_text("Disk full"), "Disk full.");
  EXPECT_EQ(error_box_text("I/O error 5"), "I/O error 5.");
  EXPECT_EQ(error_box_text("Stopped!"), "Stopped!");
  EXPECT_EQ(error_box_text("Done."), "Done.");
  // A trailing blank also stops the full stop from being added, just as "!" and "." do.
  EXPECT_EQ(error_box_text("trailing "), "trailing ");
}

// Runs `operation` and returns the io_error it throws.
io_error thrown_by(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const io_error& e) {
    return e;
  }
  // The failure is recorded but the test goes on, so callers get a placeholder with code 0 to
  // compare. Exceptions of other types are not caught here.
  ADD_FAILURE() << "no io_error thrown";
  return io_error(0, "");
}

class binary_file_test : public ::testing::Test {
 protected:
  temp_dir dir_;
  // Built from dir_, so it must be declared after it. The file itself does not exist until a test
  // makes it.
  std::filesystem::path path_ = dir_ / "data.bin";
};

TEST_F(binary_file_test, create_replaces_an_existing_file) {
  write_text(path_, "old contents that are longer");
  binary_file file = binary_file::create(path_);
  EXPECT_TRUE(file.is_open());
  EXPECT_EQ(file.size(), 0);
  EXPECT_EQ(file.write("new", 3), 3u);
  EXPECT_EQ(file.size(), 3);
  file.close();
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(read_text(path_), "new");
}

TEST_F(binary_file_test, open_existing_keeps_the_contents_and_writes_where_it_is_positioned) {
  write_text(path_, "0123456789");
  binary_file file = binary_file::open_existing(path_);
  EXPECT_EQ(file.size(), 10);
  // The position is set explicitly before each write: the first adds AB after the ten digits, the
  // second replaces the "2" at offset 2 and leaves the length at 12.
  file.seek(file.size());
  file.write("AB", 2);
  file.seek(2);
  file.write("x", 1);
  file.close();
  EXPECT_EQ(read_text(path_), "01x3456789AB");
}

TEST_F(binary_file_test, writes_a_large_block_whole) {
  // 3 MiB and 7 bytes is no round block size. A system write may take fewer bytes than asked, yet
  // write has to report the full count from one call.
  const std::vector<char> block(3 * 1024 * 1024 + 7, 'q');
  binary_file file = binary_file::create(path_);
  EXPECT_EQ(file.write(block.data(), block.size()), block.size());
  EXPECT_EQ(file.size(), static_cast<std::int64_t>(block.size()));
}

TEST_F(binary_file_test, open_existing_never_creates) {
  io_error e = thrown_by([&] { binary_file::open_existing(path_); });
  EXPECT_EQ(e.code(), ENOENT);
  EXPECT_STREQ(e.what(), "The specified file was not found");
  EXPECT_EQ(e.path(), path_.string());
  EXPECT_FALSE(std::filesystem::exists(path_));
}

TEST_F(binary_file_test, a_folder_in_place_of_the_file_fails_with_its_system_code) {
  std::filesystem::create_directory(path_);
  // Both ways of opening must fail alike. The expected code and text come from the test support
  // because they differ between systems.
  for (auto open_file : {&binary_file::create, &binary_file::open_existing}) {
    io_error e = thrown_by([&] { open_file(path_); });
    EXPECT_EQ(e.code(), testing::folder_as_file_code);
    EXPECT_STREQ(e.what(), testing::folder_as_file_text);
  }
}

TEST_F(binary_file_test, a_missing_folder_fails_to_create) {
  io_error e = thrown_by([&] { binary_file::create(dir_ / "no such folder" / "data.bin"); });
  EXPECT_STREQ(e.what(), testing::missing_folder_text);
}

#ifdef _WIN32
// The text of a failure comes from the system's own code: a file another
// program holds without sharing gives code 32, which has no name of its own.
TEST_F(binary_file_test, a_file_held_without_sharing_gives_the_system_code) {
  // A share mode of 0 makes other opens fail while the handle lives, and CREATE_ALWAYS makes the
  // file, so the failure cannot be a missing one.
  const HANDLE held =
      CreateFileW(path_.c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  io_error e = thrown_by([&] { binary_file::open_existing(path_); });
  CloseHandle(held);
  // code() is the errno equivalent while the text keeps the system's number: EACCES alone would
  // read "File access denied".
  EXPECT_EQ(e.code(), EACCES);
  EXPECT_STREQ(e.what(), "I/O error 32");
  EXPECT_EQ(e.path(), path_.string());
}
#endif

#ifndef _WIN32  // Linux's /dev/full
TEST_F(binary_file_test, a_device_without_room_gives_disk_full) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The device opens normally and fails only when written to, so the error has to come from write.
  binary_file file = binary_file::open_existing("/dev/full");
  io_error e = thrown_by([&] { file.write("x", 1); });
  EXPECT_EQ(e.code(), ENOSPC);
  EXPECT_STREQ(e.what(), "Disk full");
  EXPECT_EQ(e.path(), "/dev/full");  // known to every operation on an open file
}
#endif

#ifndef _WIN32  // Linux's file size limit
// Writes that fail part-way, cut back to the last whole record: a file size
// limit lets each write land part of a record, then fail.
TEST_F(binary_file_test, a_failing_write_of_records_leaves_whole_records_only) {
  struct row {
    const char* name;
    std::size_t record;
    std::size_t limit;  // bytes the file may hold
    std::uintmax_t kept;
  };
  // Each file starts with the 4 bytes of "head", and records count from where the write began. In
  // the first row 17 of 21 bytes land, two records and 3 bytes, so 4 + 14 stay. In the second, 10
  // bytes are less than one 30-byte record, so only the head stays. In the third, 14 bytes are
  // exactly two records and nothing is cut.
  const row rows[] = {
      {"7-byte records, 3 bytes of the third landed", 7, 4 + 17, 4 + 14},
      {"the whole write one record (a log line)", 30, 4 + 10, 4},
      {"a record boundary reached exactly", 7, 4 + 14, 4 + 14},
  };
  // By default this signal ends the process when the limit is passed; ignored, it lets the write
  // fail with EFBIG instead.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    write_text(path_, "head");
    binary_file file = binary_file::open_existing(path_);
    file.seek(file.size());
    rlimit limit = old_limit;
    // Only the soft limit is lowered, as a process without privileges could not raise the hard one
    // again.
    limit.rlim_cur = r.limit;
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string records(3 * r.record, 'r');
    const io_error e =
        thrown_by([&] { file.write_records(records.data(), records.size(), r.record); });
    // Restored before the checks, so that the next row and the test program's own output can write
    // freely.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_EQ(e.code(), EFBIG);
    EXPECT_EQ(e.path(), path_.string());
    file.close();
    EXPECT_EQ(std::filesystem::file_size(path_), r.kept);
  }
}

// A read the system fails (memory no one mapped) names the file read.
TEST(input_file, a_failing_read_names_the_file) {
  input_file file;
  ASSERT_FALSE(file.open("/proc/self/mem"));
  char byte = 0;
  // Reading starts at offset 0, an address that is not mapped, so the open succeeds and the read
  // fails.
  const io_error e = thrown_by([&] { file.read_some(&byte, 1); });
  EXPECT_EQ(e.code(), EIO);
  EXPECT_EQ(e.path(), "/proc/self/mem");
  EXPECT_EQ(e.action(), file_action::reading);
}
#endif

TEST_F(binary_file_test, closing_a_file_that_is_not_open_fails) {
  binary_file file;
  EXPECT_FALSE(file.is_open());
  EXPECT_EQ(thrown_by([&] { file.close(); }).code(), EBADF);
}

TEST_F(binary_file_test, moves_hand_over_the_descriptor_and_leak_none) {
  const std::size_t before = open_descriptors();
  {
    binary_file first = binary_file::create(path_);
    binary_file second = binary_file::create(dir_ / "other.bin");
    second = std::move(first);  // closes other.bin
    // The moved-from object is examined on purpose: it must report itself closed, or two objects
    // would own one descriptor.
    EXPECT_FALSE(first.is_open());
    binary_file third(std::move(second));
    EXPECT_FALSE(second.is_open());
    third.write("moved", 5);
    // Three objects exist but only data.bin is open: other.bin was closed by the assignment, and
    // the rest was handed on.
    EXPECT_EQ(open_descriptors(), before + 1);
  }
  EXPECT_EQ(open_descriptors(), before);
  EXPECT_EQ(read_text(path_), "moved");
}

}  // namespace
}  // namespace star290
