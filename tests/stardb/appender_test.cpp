#include "stardb/appender.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "io/io_error.h"
#include "io/path_text.h"
#include "stardb/area_writer.h"
#include "support/file_faults.h"
#include "support/temp_dir.h"

namespace star290 {
namespace {

using bytes = std::vector<std::uint8_t>;
using testing::read_bytes;
using testing::temp_dir;
using testing::write_bytes;

const std::string area_a = "0101.290";
const std::string area_b = "0907.290";
const std::string area_c = "1801.290";

bytes header_of(const std::string& area) {
  bytes header(header_size, ' ');
  std::copy(area.begin(), area.end(), header.begin());
  header[record_size_offset] = 7;
  return header;
}

// Record number n of a test: every byte tells which append wrote it.
bytes record_of(int n, record_type type) {
  bytes record(record_size(type), static_cast<std::uint8_t>(n));
  record.front() = 0xA0;
  return record;
}

class appender_test : public ::testing::Test {
 protected:
  appender_test() {
    for (const std::string& area : {area_a, area_b, area_c}) {
      write_bytes(files_.path_of(area), header_of(area));
    }
  }

  void append(appender_state& state, const std::string& area, const bytes& record) {
    append_record(state, files_, area, record.data(), record.size());
  }

  // Appends a record to area and returns the io_error that must follow.
  io_error failed_append(appender_state& state, const std::string& area) {
    try {
      append(state, area, record_of(99, record_type::short_record));
    } catch (const io_error& e) {
      return e;
    }
    ADD_FAILURE() << "append to " << area << " did not fail";
    return io_error(0, "");
  }

  temp_dir dir_;
  area_file_set files_{path_text(dir_.path()), "tyc_"};
};

// Each converter call gets a fresh state and ends with close_area_file; the
// files must end up holding their header and their records in append order.
TEST_F(appender_test, keeps_one_file_open_per_stretch_of_one_area) {
  struct row {
    const char* name;
    std::vector<std::vector<std::string>> calls;  // areas appended to, per call
    record_type type;
    std::int64_t opens;
  };
  const row rows[] = {
      {"one area twice: one open", {{area_a, area_a}}, record_type::short_record, 1},
      {"A B A: A reopened at its end", {{area_a, area_b, area_a}}, record_type::short_record, 3},
      {"each call opens its first area anew",
       {{area_a, area_b}, {area_b, area_a}},
       record_type::short_record,
       4},
      {"a call without records opens nothing", {{}, {}}, record_type::short_record, 0},
      {"standard records",
       {{area_c, area_c, area_b, area_b, area_b, area_c}},
       record_type::standard_record,
       3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    std::map<std::string, bytes> expected;
    for (const std::string& area : {area_a, area_b, area_c}) {
      expected[area] = header_of(area);
      write_bytes(files_.path_of(area), expected[area]);
    }
    std::int64_t opens = 0;
    int n = 0;
    for (const auto& call : r.calls) {
      appender_state state;
      for (const std::string& area : call) {
        bytes record = record_of(++n, r.type);
        append(state, area, record);
        EXPECT_EQ(state.open_name, "tyc_" + area);
        expected[area].insert(expected[area].end(), record.begin(), record.end());
      }
      close_area_file(state);
      EXPECT_TRUE(state.open_name.empty());
      EXPECT_FALSE(state.area_file.is_open());
      opens += state.opens;
    }
    EXPECT_EQ(opens, r.opens);
    for (const auto& [area, contents] : expected) {
      EXPECT_EQ(read_bytes(files_.path_of(area)), contents) << area;
    }
  }
}

TEST_F(appender_test, a_vanished_area_file_ends_the_appending) {
  struct row {
    const char* name;
    void (*damage)(const std::filesystem::path&);
    int code;
    const char* text;
  };
  const row rows[] = {
      {"deleted", [](const std::filesystem::path& p) { std::filesystem::remove(p); }, ENOENT,
       "The specified file was not found"},
      {"a folder in its place",
       [](const std::filesystem::path& p) {
         std::filesystem::remove(p);
         std::filesystem::create_directory(p);
       },
       testing::folder_as_file_code, testing::folder_as_file_text},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    temp_dir dir;
    files_.dir = path_text(dir.path());
    for (const std::string& area : {area_a, area_b}) {
      write_bytes(files_.path_of(area), header_of(area));
    }
    r.damage(files_.path_of(area_b));

    appender_state state;
    const bytes record = record_of(1, record_type::short_record);
    append(state, area_a, record);
    io_error e = failed_append(state, area_b);
    EXPECT_EQ(e.code(), r.code);
    EXPECT_STREQ(e.what(), r.text);

    // Area A was closed on the way; nothing claims an open file now.
    EXPECT_TRUE(state.open_name.empty());
    EXPECT_FALSE(state.area_file.is_open());
    EXPECT_NO_THROW(close_area_file(state));
    bytes kept = header_of(area_a);
    kept.insert(kept.end(), record.begin(), record.end());
    EXPECT_EQ(read_bytes(files_.path_of(area_a)), kept);
  }
}

// A full disk and a file size limit, through Linux's /dev/full and
// setrlimit.
#ifndef _WIN32
TEST_F(appender_test, a_full_disk_gives_disk_full_when_the_records_are_written) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::filesystem::remove(files_.path_of(area_a));
  std::filesystem::create_symlink("/dev/full", files_.path_of(area_a));

  appender_state state;
  append(state, area_a, record_of(99, record_type::short_record));  // buffered
  EXPECT_EQ(state.opens, 1);
  try {
    close_area_file(state);
    ADD_FAILURE() << "writing to a full disk did not fail";
  } catch (const io_error& e) {
    EXPECT_EQ(e.code(), ENOSPC);
    EXPECT_STREQ(e.what(), "Disk full");
  }
  EXPECT_TRUE(state.open_name.empty());
}

// A write that fails part-way leaves the file at its last whole record.
TEST_F(appender_test, a_failing_write_leaves_whole_records_only) {
  // A file size limit lets the write land part of a record, then fail.
  appender_state state;
  append(state, area_a, record_of(1, record_type::short_record));
  close_area_file(state);
  const auto before = std::filesystem::file_size(files_.path_of(area_a));
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit = old_limit;
  limit.rlim_cur = before + 10;  // room for one record and 3 bytes of the next
  setrlimit(RLIMIT_FSIZE, &limit);
  appender_state next;
  append(next, area_a, record_of(2, record_type::short_record));
  append(next, area_a, record_of(3, record_type::short_record));
  EXPECT_THROW(close_area_file(next), io_error);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  EXPECT_EQ(std::filesystem::file_size(files_.path_of(area_a)), before + 7);
}

#endif

TEST_F(appender_test, a_read_only_area_file_gives_access_denied) {
  // What the system says of a file this user may not write, whoever runs
  // the test (root may write any file).
  const testing::file_faults faults(
      {{testing::file_call::open, 0, area_a, testing::fault_effect::fail, EACCES}});
  appender_state state;
  io_error e = failed_append(state, area_a);
  EXPECT_EQ(e.code(), EACCES);
  EXPECT_STREQ(e.what(), "File access denied");
  EXPECT_EQ(e.path(), files_.path_of(area_a));
  EXPECT_TRUE(state.open_name.empty());
  EXPECT_EQ(read_bytes(files_.path_of(area_a)), header_of(area_a));
}

// A run of many passes flushes the writer at every pass end: each area file
// is opened once and stays open, yet after every flush it holds exactly its
// header and the records appended so far, in order. A pause closes the files;
// the next flush opens them again and appends behind what is there.
TEST_F(appender_test, area_writer_opens_each_file_once_across_passes) {
  const auto index_of = [](const std::string& area) {
    return static_cast<std::uint16_t>(std::find(area_names.begin(), area_names.end(), area) -
                                      area_names.begin());
  };
  area_writer writer(files_, record_type::short_record);
  bytes want_a = header_of(area_a);
  bytes want_b = header_of(area_b);
  int n = 0;
  for (int pass = 0; pass < 4; ++pass) {
    if (pass == 3) writer.close_files();
    for (int i = 0; i < 3; ++i) {
      for (auto [area, want] : {std::pair{&area_a, &want_a}, std::pair{&area_b, &want_b}}) {
        const bytes record = record_of(++n, record_type::short_record);
        writer.append(index_of(*area), record.data());
        want->insert(want->end(), record.begin(), record.end());
      }
    }
    writer.flush();
    EXPECT_EQ(read_bytes(files_.path_of(area_a)), want_a) << "pass " << pass;
    EXPECT_EQ(read_bytes(files_.path_of(area_b)), want_b) << "pass " << pass;
    EXPECT_EQ(writer.opens(), pass < 3 ? 2 : 4) << "pass " << pass;
  }
  EXPECT_EQ(read_bytes(files_.path_of(area_c)), header_of(area_c));
}

// Stretches of records appended at once end up as the same records appended
// one by one, whether they fit the area's buffer or go past it, on the
// caller's thread or on background writers, with the records left out that
// the caller names.
TEST_F(appender_test, area_writer_takes_stretches_in_order_leaving_out_what_it_is_told) {
  const auto index_of = [](const std::string& area) {
    return static_cast<std::uint16_t>(std::find(area_names.begin(), area_names.end(), area) -
                                      area_names.begin());
  };
  for (const int writers : {0, 2}) {
    SCOPED_TRACE(std::to_string(writers) + " background writers");
    for (const std::string& area : {area_a, area_b})
      write_bytes(files_.path_of(area), header_of(area));
    area_writer writer(files_, record_type::short_record, writers);
    bytes want_a = header_of(area_a);
    bytes want_b = header_of(area_b);
    int n = 0;
    // 64 KiB of 7-byte records is 9,362 and a bit: stretches below, at and
    // far beyond it, in two areas, each handed over with a single record.
    for (const std::uint32_t count : {3u, 9000u, 1u, 9363u, 0u, 40000u, 2u}) {
      const std::vector<area_stretch> stretches = {{index_of(area_a), count},
                                                   {index_of(area_b), 5}};
      bytes records;
      std::vector<std::uint32_t> left_out;
      for (std::uint32_t i = 0; i < count + 5; ++i) {
        const bytes record = record_of(++n, record_type::short_record);
        records.insert(records.end(), record.begin(), record.end());
        // Every 7th record, and the first of area b, is left out.
        if (i % 7 == 3 || i == count) {
          left_out.push_back(i);
          continue;
        }
        bytes& want = i < count ? want_a : want_b;
        want.insert(want.end(), record.begin(), record.end());
      }
      // An owner keeps the records where they are; records without one are
      // copied at once, and the caller may reuse its buffer.
      if (n % 2 == 0) {
        struct held {
          std::vector<area_stretch> stretches;
          bytes records;
        };
        const auto owned = std::make_shared<const held>(held{stretches, records});
        writer.append(owned->stretches, owned->records.data(), left_out, owned);
      } else {
        writer.append(stretches, records.data(), left_out);
        records.assign(records.size(), 0);
      }
      const bytes one = record_of(++n, record_type::short_record);
      writer.append(index_of(area_a), one.data());
      want_a.insert(want_a.end(), one.begin(), one.end());
    }
    writer.flush();
    EXPECT_EQ(read_bytes(files_.path_of(area_a)), want_a);
    EXPECT_EQ(read_bytes(files_.path_of(area_b)), want_b);
  }
}

}  // namespace
}  // namespace star290
