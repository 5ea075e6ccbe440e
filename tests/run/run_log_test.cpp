/*
 * Checks the run's log from the stamp of a line to the errors of a failed write. The stamp is
 * tested alone against a table of clock values and locale formats; the remaining tests write
 * through write_log into a fresh temporary folder and compare the file byte for byte. A log has to
 * be started before it can be appended to, and failures arrive as io_error with a code, a text and
 * the log's path.
 */
#include "run/run_log.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "io/io_error.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace star290 {
namespace {

using testing::read_text;
using testing::temp_dir;
using testing::write_text;

using testing::local_tm;

// The date format asks for a two-digit year on purpose: the stamps expected below still read 2016.
const local_time_texts morning{local_tm(2016, 12, 14, 9, 30, 15), 0, "%m/%d/%y", "%r", nullptr};

// The stamp of every log line, from the clock and formats the host hands in.
TEST(time_stamp_text, follows_the_locale_with_a_four_digit_year_and_no_zone) {
  const std::tm evening = local_tm(2016, 12, 14, 23, 2, 0);
  const std::tm new_year = local_tm(2017, 1, 5, 7, 8, 9);
  struct stamp_case {
    const char* name;
    std::tm local;
    // Kept apart because std::tm stops at whole seconds; it decides whether a time counts as
    // exactly midnight.
    int millisecond;
    const char* date_format;
    const char* time_format;
    const char* stamp;
  };
  // The rows pin these rules: %y and %Ey give four digits, zone fields vanish with the space
  // beside them, and a 12-hour clock loses its leading zero or blank while %H keeps it. At exactly
  // midnight the time is left out, but one millisecond later it is back as 00:00:00.
  const stamp_case cases[] = {
      {"US-like, %r", morning.local, 0, "%m/%d/%y", "%r", "12/14/2016 9:30:15 AM"},
      {"US-like, evening", evening, 0, "%m/%d/%Y", "%I:%M:%S %p", "12/14/2016 11:02:00 PM"},
      {"US-like, unpadded", new_year, 0, "%-m/%-d/%y", "%l:%M:%S %p %Z", "1/5/2017 7:08:09 AM"},
      {"24-hour with a zone", morning.local, 0, "%d.%m.%Y", "%H:%M:%S %Z", "14.12.2016 09:30:15"},
      {"24-hour, %T and %D", new_year, 0, "%D", "%T", "01/05/2017 07:08:09"},
      {"C library's default", evening, 0, "%m/%d/%y", "%H:%M:%S", "12/14/2016 23:02:00"},
      {"names and a zone first", new_year, 0, "%A %d %b %Ey", "%z %H.%M",
       "Thursday 05 Jan 2017 07.08"},
      {"midnight: the date alone", local_tm(2016, 12, 15, 0, 0, 0), 0, "%d.%m.%y", "%T",
       "15.12.2016"},
      {"a millisecond after midnight", local_tm(2016, 12, 15, 0, 0, 0), 1, "%d.%m.%y", "%T",
       "15.12.2016 00:00:00"},
      {"one second after midnight", local_tm(2016, 12, 15, 0, 0, 1), 0, "%m/%d/%y", "%r",
       "12/15/2016 12:00:01 AM"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(time_stamp_text({c.local, c.millisecond, c.date_format, c.time_format, nullptr}),
              c.stamp)
        << c.name;
  }
}

class run_log_test : public ::testing::Test {
 protected:
  std::string log_text() const { return read_text(dir_ / run_log_name); }

  // Hands the caught error back by value so that a test can check its code, text and path
  // together.
  io_error failed_write(const std::filesystem::path& dir, bool start_new) {
    try {
      write_log(dir, morning, start_new, "Started");
    } catch (const io_error& e) {
      return e;
    }
    // ADD_FAILURE records the failure without returning, which a function with a result needs; the
    // dummy error after it then fails the caller's checks too.
    ADD_FAILURE() << "write_log did not fail";
    return io_error(0, "");
  }

  temp_dir dir_;
};

TEST_F(run_log_test, a_run_writes_one_crlf_line_per_call) {
  // Exactly midnight, so the third line's stamp is the date alone, followed directly by the comma.
  const local_time_texts midnight{local_tm(2016, 12, 15, 0, 0, 0), 0, "%d.%m.%Y", "%T", nullptr};
  write_log(dir_.path(), morning, true, "Started");
  write_log(dir_.path(), morning, false, "Up_to_mag 1,1 stars_done:25");
  write_log(dir_.path(), midnight, false, "Up_to_mag 2,1 stars_done:1200");
  EXPECT_EQ(log_text(),
            "12/14/2016 9:30:15 AM, Started\r\n"
            "12/14/2016 9:30:15 AM, Up_to_mag 1,1 stars_done:25\r\n"
            "15.12.2016, Up_to_mag 2,1 stars_done:1200\r\n");
}

TEST_F(run_log_test, starting_anew_replaces_the_old_log) {
  // Longer than the new log, so a start that overwrote without truncating would leave old text
  // behind.
  write_text(dir_ / run_log_name,
             "old line one of a longer previous run\r\nold line two\r\nold line three\r\n");
  write_log(dir_.path(), morning, true, "Started");
  EXPECT_EQ(log_text(), "12/14/2016 9:30:15 AM, Started\r\n");
}

TEST_F(run_log_test, text_is_written_as_its_bytes) {
  const local_time_texts local{local_tm(2016, 12, 14, 9, 30, 15), 0, "%d.%m.%Y", "%T", nullptr};
  write_log(dir_.path(), local, true, "Größe 1\u202F200");
  // Letters and digits after a hex escape are escaped too, because such an escape takes in every
  // hex digit that follows: \x9F and a plain e would merge into one value.
  EXPECT_EQ(log_text(),
            "14.12.2016 09:30:15, Gr\xC3\xB6\xC3\x9F\x65 1\xE2\x80\xAF\x32\x30\x30\r\n");
}

TEST_F(run_log_test, failures_give_the_error_texts) {
  std::filesystem::create_directory(dir_ / "folder");
  // A folder bearing the log's own name makes opening it as a file fail, whether starting or
  // appending.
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
      {"start in a missing folder", dir_ / "gone", true, ENOENT, testing::missing_folder_text},
      {"start where the log is a folder", dir_ / "folder", true, testing::folder_as_file_code,
       testing::folder_as_file_text},
      {"append where the log is a folder", dir_ / "folder", false, testing::folder_as_file_code,
       testing::folder_as_file_text},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    io_error e = failed_write(r.dir, r.start_new);
    EXPECT_EQ(e.code(), r.code);
    EXPECT_STREQ(e.what(), r.text);
    // The error names the log file itself, even where it is the folder that is missing.
    EXPECT_EQ(e.path(), (r.dir / run_log_name).string());
  }
  // Appending never creates the log.
  EXPECT_FALSE(std::filesystem::exists(dir_ / run_log_name));
}

#ifndef _WIN32  // Linux's /dev/full
TEST_F(run_log_test, a_full_disk_gives_disk_full) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // The device opens normally and refuses each write with ENOSPC, so this reaches the failure of
  // writing, not of opening. Appending fits, since the link already exists under the log's name.
  std::filesystem::create_symlink("/dev/full", dir_ / run_log_name);
  io_error e = failed_write(dir_.path(), false);
  EXPECT_EQ(e.code(), ENOSPC);
  EXPECT_STREQ(e.what(), "Disk full");
}
#endif

}  // namespace
}  // namespace star290
