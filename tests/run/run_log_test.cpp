#include "run/run_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "io/io_error.h"
#include "support/temp_dir.h"

namespace star290 {
namespace {

using testing::read_text;
using testing::temp_dir;
using testing::write_text;

const local_time_texts morning{"12/14/2016", "9:30:15 AM", false};
const local_time_texts later{"12/14/2016", "11:02:00 PM", false};
const local_time_texts midnight{"15.12.2016", "00:00:00", true};

TEST(time_stamp_text, is_date_and_time_or_the_date_alone_at_midnight) {
  EXPECT_EQ(time_stamp_text(morning), "12/14/2016 9:30:15 AM");
  EXPECT_EQ(time_stamp_text(midnight), "15.12.2016");
  EXPECT_EQ(time_stamp_text({"2016-12-14", "", false}), "2016-12-14 ");
}

class run_log_test : public ::testing::Test {
 protected:
  std::string log_text() const { return read_text(dir_ / run_log_name); }

  io_error failed_write(const std::filesystem::path& dir, bool start_new) {
    try {
      write_log(dir, morning, start_new, "Started");
    } catch (const io_error& e) {
      return e;
    }
    ADD_FAILURE() << "write_log did not fail";
    return io_error(0, "");
  }

  temp_dir dir_;
};

TEST_F(run_log_test, a_run_writes_one_crlf_line_per_call) {
  write_log(dir_.path(), morning, true, "Started");
  write_log(dir_.path(), morning, false, "Up_to_mag 1,1 stars_done:25");
  write_log(dir_.path(), midnight, false, "Up_to_mag 2,1 stars_done:1200");
  write_log(dir_.path(), later, false, "Ready.   Stars done:1200");
  EXPECT_EQ(log_text(),
            "12/14/2016 9:30:15 AM, Started\r\n"
            "12/14/2016 9:30:15 AM, Up_to_mag 1,1 stars_done:25\r\n"
            "15.12.2016, Up_to_mag 2,1 stars_done:1200\r\n"
            "12/14/2016 11:02:00 PM, Ready.   Stars done:1200\r\n");
}

TEST_F(run_log_test, starting_anew_replaces_the_old_log) {
  write_text(dir_ / run_log_name,
             "old line one of a longer previous run\r\nold line two\r\nold line three\r\n");
  write_log(dir_.path(), morning, true, "Started");
  EXPECT_EQ(log_text(), "12/14/2016 9:30:15 AM, Started\r\n");
}

TEST_F(run_log_test, text_is_written_as_its_bytes) {
  const local_time_texts local{"14.12.2016", "09:30:15", false};
  write_log(dir_.path(), local, true, "Größe 1\u202F200");
  EXPECT_EQ(log_text(),
            "14.12.2016 09:30:15, Gr\xC3\xB6\xC3\x9F\x65 1\xE2\x80\xAF\x32\x30\x30\r\n");
}

TEST_F(run_log_test, failures_give_the_error_texts) {
  std::filesystem::create_directory(dir_ / "folder");
  std::filesystem::create_directory(dir_ / "folder" / run_log_name);
  struct row {
    const char* name;
    std::filesystem::path dir;
    bool start_new;
    int code;
    const char* text;
  };
  const row rows[] = {
      {"append to a missing log", dir_.path(), false, ENOENT, "The specified file was not found"},
      {"start in a missing folder", dir_ / "gone", true, ENOENT,
       "The specified file was not found"},
      {"start where the log is a folder", dir_ / "folder", true, EISDIR, "I/O error 21"},
      {"append where the log is a folder", dir_ / "folder", false, EISDIR, "I/O error 21"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    io_error e = failed_write(r.dir, r.start_new);
    EXPECT_EQ(e.code(), r.code);
    EXPECT_STREQ(e.what(), r.text);
    EXPECT_EQ(e.path(), (r.dir / run_log_name).string());
  }
  // Appending never creates the log.
  EXPECT_FALSE(std::filesystem::exists(dir_ / run_log_name));
}

TEST_F(run_log_test, a_full_disk_gives_disk_full) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::filesystem::create_symlink("/dev/full", dir_ / run_log_name);
  io_error e = failed_write(dir_.path(), false);
  EXPECT_EQ(e.code(), ENOSPC);
  EXPECT_STREQ(e.what(), "Disk full");
}

}  // namespace
}  // namespace star290
