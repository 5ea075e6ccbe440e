#include "run/conversion_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

#include "io/io_error.h"
#include "io/path_text.h"
#include "numbers/pass_plan.h"
#include "run/run_steps.h"
#include "stardb/area_format.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"
#include "ucac4/zone_records.h"

namespace star290 {
namespace {

namespace fs = std::filesystem;
using testing::fake_host;
using testing::read_bytes;
using testing::read_text;
using testing::temp_dir;
using testing::write_zone_file;
using testing::zone_record;

// The log without its time stamps, one entry per line; fails on a line that
// does not end in CR LF.
std::vector<std::string> log_texts(const fs::path& dir) {
  const std::string log = read_text(dir / "result.txt");
  std::vector<std::string> texts;
  std::size_t start = 0;
  while (start < log.size()) {
    const std::size_t end = log.find("\r\n", start);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line without CR LF";
      break;
    }
    const std::string line = log.substr(start, end - start);
    texts.push_back(line.substr(line.find(", ") + 2));
    start = end + 2;
  }
  return texts;
}

class ConversionRun : public ::testing::Test {
 protected:
  ConversionRun() {
    fs::create_directories(catalogue.path());
    h.ucac4_dir = catalogue.path().string();
    options.output_dir = path_text(out.path());
  }

  run_outcome run() { return run_conversion(h, options); }

  // Runs and expects the program to end at once for the given reason.
  void run_expecting_end(end_reason reason) {
    try {
      run();
      ADD_FAILURE() << "the program did not end";
    } catch (const program_ended& ended) {
      EXPECT_EQ(ended.reason, reason);
    }
  }

  int area_file_count() const {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(out.path()))
      if (entry.path().extension() == ".290") ++n;
    return n;
  }

  temp_dir out;
  temp_dir catalogue;
  fake_host h;
  run_options options;
};

TEST_F(ConversionRun, SetupStepsComeInOrderAndCreateAll290Headers) {
  h.ucac4 = false;  // no inputs: the setup and the passes alone
  h.abbrev = "uc4";
  ASSERT_EQ(run(), run_outcome::completed);
  ASSERT_GE(h.trace.size(), 2u);
  EXPECT_EQ(h.trace[0], "state:Running");
  EXPECT_EQ(h.trace[1], "epoch_colour:window");
  EXPECT_EQ(area_file_count(), 290);
  const auto header = read_bytes(out / "uc4_1801.290");
  ASSERT_EQ(header.size(), header_size);
  EXPECT_EQ(header[109], 7);
  EXPECT_EQ(std::count(header.begin(), header.begin() + 109, 0), 109);
  EXPECT_EQ(log_texts(out.path()), (std::vector<std::string>{"Started", "Up_to_mag 18 stars_done:0",
                                                             "Ready.   Stars done:0"}));
  EXPECT_EQ(h.lines("message:"), (std::vector<std::string>{"Ready:Ready.   Stars done:0"}));
  EXPECT_EQ(h.trace.back(), "state:Finished");
}

TEST_F(ConversionRun, EpochTexts) {
  struct epoch_case {
    const char* text;
    bool accepted;
  };
  const epoch_case cases[] = {{" 2017", true},   {"2017.5", true},  {"2017 ", false},
                              {"2017,5", false}, {"", false},       {"-", false},
                              {"1e400", false},  {"-1e400", false}, {"1.7e308", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("epoch \"") + c.text + "\"");
    temp_dir dir;
    fake_host host;
    host.ucac4 = false;
    host.epoch = c.text;
    const run_outcome outcome = run_conversion(host, {path_text(dir.path())});
    if (c.accepted) {
      EXPECT_EQ(outcome, run_outcome::completed);
      EXPECT_EQ(host.count("epoch_colour:window"), 1);
    } else {
      EXPECT_EQ(outcome, run_outcome::epoch_refused);
      EXPECT_EQ(host.trace, (std::vector<std::string>{"state:Running", "epoch_colour:red"}));
      EXPECT_EQ(log_texts(dir.path()), std::vector<std::string>{"Started"});
      EXPECT_FALSE(fs::exists(dir / "tyc_0101.290"));
    }
  }
}

TEST_F(ConversionRun, MissingFirstZoneAskedAndNoEndsTheProgram) {
  h.answers = {false};
  run_expecting_end(end_reason::answered_no);
  EXPECT_EQ(h.lines("ask:"),
            std::vector<std::string>{
                "Error:Can not find UCAC4 catalogue input file \"z001\", continue ?"});
  EXPECT_EQ(log_texts(out.path()), std::vector<std::string>{"Started"});
  EXPECT_EQ(area_file_count(), 0);
}

TEST_F(ConversionRun, MissingZonesBeepOncePerPassAfterYes) {
  write_zone_file(catalogue / "z002", {testing::record_of_mag10(50)});
  h.answers = {true};
  h.spinner = 20;  // 2.0: two passes with sorting at 1.0
  h.sort = sort_choice::one;
  ASSERT_EQ(run(), run_outcome::completed);
  EXPECT_EQ(h.count("beep"), 2 * 899);
  EXPECT_EQ(h.count("unreadable:" + (catalogue / "z001").string()), 2);
}

TEST_F(ConversionRun, OverwriteIsAskedForTheFirstFileOnlyAndNoLeavesFilesAlone) {
  h.ucac4 = false;
  testing::write_text(out / "tyc_0101.290", "old first");
  testing::write_text(out / "tyc_0202.290", "old other");
  h.answers = {false};
  run_expecting_end(end_reason::answered_no);
  EXPECT_EQ(read_text(out / "tyc_0101.290"), "old first");
  EXPECT_EQ(read_text(out / "tyc_0202.290"), "old other");

  fs::remove(out / "tyc_0101.290");
  h.trace.clear();
  ASSERT_EQ(run(), run_outcome::completed);  // only 0202 exists: replaced unasked
  EXPECT_TRUE(h.lines("ask:").empty());
  EXPECT_EQ(read_bytes(out / "tyc_0202.290").size(), header_size);

  h.answers = {true};
  ASSERT_EQ(run(), run_outcome::completed);
  EXPECT_EQ(h.lines("ask:"),
            std::vector<std::string>{"Attention !:Destination files exist, overwrite ?"});
}

TEST_F(ConversionRun, AbbreviationThatLeavesTheFolderIsRefusedBeforeAnyFile) {
  for (const char* abbreviation : {"a/b", "..", "x\\y", "t\x01"}) {
    SCOPED_TRACE(abbreviation);
    h.abbrev = abbreviation;
    h.trace.clear();
    EXPECT_EQ(run(), run_outcome::abbreviation_refused);
    ASSERT_EQ(h.trace.size(), 1u);
    EXPECT_EQ(h.trace[0].rfind("message:Error:The abbreviation", 0), 0u) << h.trace[0];
    EXPECT_TRUE(fs::is_empty(out.path()));
  }
  EXPECT_NE(abbreviation_problem("a/b").find("\"/\""), std::string::npos);
  EXPECT_NE(abbreviation_problem("t\x01").find("0x01"), std::string::npos);
  EXPECT_EQ(abbreviation_problem("tyc"), "");
  EXPECT_EQ(abbreviation_problem("é.x"), "");
}

// The upper bound as the log writes it, worked out by the C library: the
// extended sum printed to 15 significant digits.
std::string c_library_up_to_mag(const magnitude_window& w) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15Lg", static_cast<long double>(w.pass_low) + w.pass_width);
  return text;
}

TEST(PassLog, UpToMagIsTheExtendedSumForEveryMaximumAtTenths) {
  std::set<std::string> logged;
  for (int position = 20; position <= 234; ++position) {
    const double max = static_cast<double>(static_cast<long double>(position) / 10.0L);
    for (const magnitude_window& w : pass_plan(0.1, max)) {
      const std::string text = up_to_mag_number(w, ".");
      ASSERT_EQ(text, c_library_up_to_mag(w)) << "maximum " << max << ", pass from " << w.pass_low;
      logged.insert(text);
    }
  }
  // Bounds that the sum rounded to a double would misstate.
  for (const char* extended : {"6.2", "9.29999999999999", "22.3"})
    EXPECT_EQ(logged.count(extended), 1u) << extended;
  for (const char* as_double : {"6.19999999999999", "9.29999999999998", "22.3000000000001"})
    EXPECT_EQ(logged.count(as_double), 0u) << as_double;
  EXPECT_EQ(up_to_mag_number({1.0, 0.1}, ","), "1,1");
}

TEST_F(ConversionRun, LogLinesCarryTheExtendedSum) {
  h.ucac4 = false;
  h.sort = sort_choice::tenth;
  h.spinner = 234;
  ASSERT_EQ(run(), run_outcome::completed);
  std::vector<std::string> expected{"Started"};
  for (const magnitude_window& w : pass_plan(0.1, 23.4))
    expected.push_back("Up_to_mag " + c_library_up_to_mag(w) + " stars_done:0");
  expected.push_back("Ready.   Stars done:0");
  EXPECT_EQ(log_texts(out.path()), expected);
}

TEST_F(ConversionRun, ProgressTextBeforeEachZoneAndLogLinesInTheUsersLocale) {
  write_zone_file(catalogue / "z001", {testing::record_of_mag10(5), testing::record_of_mag10(11)});
  h.sort = sort_choice::tenth;
  h.spinner = 21;
  h.separator = ",";
  ASSERT_EQ(run(), run_outcome::completed);
  const auto status = h.lines("status:");
  ASSERT_GE(status.size(), 2u);
  EXPECT_EQ(status[0], "");
  EXPECT_EQ(status[1],
            "Now doing magnitude: -2.0 to 1.0    Zone: z001    Stars done: 0   UC4_stars: 0");
  EXPECT_EQ(status[3],
            "Now doing magnitude: -2.0 to 1.0    Zone: z002    Stars done: 1   UC4_stars: 1");
  EXPECT_EQ(h.lines("caption:")[1], status[3]);
  EXPECT_EQ(
      log_texts(out.path()),
      (std::vector<std::string>{
          "Started", "Up_to_mag 1 stars_done:1", "Up_to_mag 1,1 stars_done:2",
          "Up_to_mag 1,2 stars_done:2", "Up_to_mag 1,3 stars_done:2", "Up_to_mag 1,4 stars_done:2",
          "Up_to_mag 1,5 stars_done:2", "Up_to_mag 1,6 stars_done:2", "Up_to_mag 1,7 stars_done:2",
          "Up_to_mag 1,8 stars_done:2", "Up_to_mag 1,9 stars_done:2", "Up_to_mag 2 stars_done:2",
          "Up_to_mag 2,1 stars_done:2", "Ready.   Stars done:2"}));
}

TEST_F(ConversionRun, StopKeyEndsWithWholePassesAndNoReadyLine) {
  write_zone_file(catalogue / "z001", {testing::record_of_mag10(5), testing::record_of_mag10(15)});
  h.sort = sort_choice::one;
  h.spinner = 30;
  h.held_at_poll[900 + 1] = {control_key::f4};  // end of z001 in the second pass
  run_expecting_end(end_reason::stop_key);
  EXPECT_EQ(log_texts(out.path()),
            (std::vector<std::string>{"Started", "Up_to_mag 1 stars_done:1"}));
  int records = 0;
  for (const auto& name : area_names)
    records += static_cast<int>((read_bytes(out / ("tyc_" + name)).size() - header_size) / 7);
  EXPECT_EQ(records, 2);
}

TEST_F(ConversionRun, ZoneShorterThanOneRecordEndsTheRunWithStreamReadError) {
  testing::write_bytes(catalogue / "z001", std::vector<std::uint8_t>(40, 0));
  try {
    run();
    FAIL() << "no error";
  } catch (const io_error& error) {
    EXPECT_STREQ(error.what(), "Stream read error");
  }
  EXPECT_EQ(h.trace.back(), "events");  // ended inside z001, after its progress text
}

TEST_F(ConversionRun, PowerOffReplacesTheCompletionBoxOnlyAboveOneHundredStars) {
  for (int stars : {100, 101}) {
    SCOPED_TRACE(stars);
    std::vector<zone_record> records(static_cast<std::size_t>(stars), testing::record_of_mag10(80));
    write_zone_file(catalogue / "z001", records);
    h.power_down = true;
    h.trace.clear();
    h.answers = {true};
    ASSERT_EQ(run(), run_outcome::completed);
    if (stars > 100) {
      EXPECT_EQ(h.count("power_off"), 1);
      EXPECT_TRUE(h.lines("message:").empty());
      EXPECT_EQ(h.lines("status:").back(), "Shutdown Initiated");
    } else {
      EXPECT_EQ(h.count("power_off"), 0);
      EXPECT_EQ(h.lines("message:").size(), 1u);
    }
    EXPECT_EQ(h.trace.back(), "state:Finished");
  }
}

TEST_F(ConversionRun, CacheFolderIsGoneBeforeTheCompletionBoxPowerOffOrErrorBox) {
  const auto cache_folders = [this] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(out.path()))
      n += entry.path().filename().string().rfind(".star290-cache-", 0) == 0 ? 1 : 0;
    return n;
  };
  h.sort = sort_choice::one;
  // Small chunks, so that the kept stars reach the cache file: a catalogue
  // this small would otherwise stay in memory.
  options.gather_limit = 7;
  bool cache_seen = false;
  h.on_events = [&](int) { cache_seen = cache_seen || cache_folders() > 0; };
  int folders_at_the_end = -1;
  h.on_message_or_power_off = [&] { folders_at_the_end = cache_folders(); };
  for (const int stars : {100, 101}) {  // the completion box, then the power-off
    SCOPED_TRACE(stars);
    // Faint stars, kept in the cache for the later passes.
    write_zone_file(catalogue / "z001", std::vector<zone_record>(static_cast<std::size_t>(stars),
                                                                 testing::record_of_mag10(150)));
    h.power_down = true;
    h.answers = {true};
    cache_seen = false;
    folders_at_the_end = -1;
    ASSERT_EQ(run(), run_outcome::completed);
    EXPECT_TRUE(cache_seen);
    EXPECT_EQ(folders_at_the_end, 0);
  }

  // An error ends the run: the folder is gone when the front end shows it.
  h.answers = {true};
  int events = 0;
  h.on_events = [&](int) {
    if (++events == 2000) fs::remove(out / "result.txt");  // in the third pass
  };
  EXPECT_THROW(run(), io_error);
  EXPECT_EQ(cache_folders(), 0);
}

}  // namespace
}  // namespace star290
