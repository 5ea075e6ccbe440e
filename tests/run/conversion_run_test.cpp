/*
 * Runs whole conversions against a scripted fake_host and temporary folders, then checks what they
 * leave behind: the host's trace, the log in result.txt and the .290 area files. Each test fills
 * in the settings, the answers and the catalogue files first, since a run reads them as it goes.
 * Runs within one test share the output folder, so a later run can meet the files of an earlier
 * one and ask about overwriting. The host's trace also grows from run to run, which is why some
 * tests clear it in between. The PassLog test needs no run and checks the number text of the log
 * lines by itself.
 */
#include "run/conversion_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

#include "io/io_error.h"
#include "io/path_text.h"
#include "numbers/pass_plan.h"
#include "run/run_steps.h"
#include "stardb/area_format.h"
#include "support/fake_host.h"
#include "support/file_faults.h"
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
      // A plain ADD_FAILURE is used because FAIL returns without a value and so can't stand in a
      // function that returns one. The entries read so far are still returned to the caller's
      // comparison.
      ADD_FAILURE() << "last line without CR LF";
      break;
    }
    const std::string line = log.substr(start, end - start);
    // The time stamp ends at the first comma followed by a space. A decimal comma, as in
    // "Up_to_mag 1,1", has no space after it and comes later, so it stays in the text.
    texts.push_back(line.substr(line.find(", ") + 2));
    start = end + 2;
  }
  return texts;
}

class ConversionRun : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so folders, host and options start fresh. Only
  // the UCAC4 folder is set here; a test that turns Tycho-2 on sets that folder itself. The
  // catalogue starts empty, so a test with UCAC4 on has to write z001 or answer the question about
  // the missing file.
  ConversionRun() {
    fs::create_directories(catalogue.path());
    h.settings.ucac4_folder = catalogue.path().string();
    options.output_dir = path_text(out.path());
  }

  run_outcome run() { return run_conversion(h, options); }

  // Runs and expects the program to end at once for the given reason.
  void run_expecting_end(end_reason reason) {
    // Only program_ended is caught. An io_error or another exception passes through to GoogleTest
    // and fails the test there.
    try {
      run();
      ADD_FAILURE() << "the program did not end";
    } catch (const program_ended& ended) {
      EXPECT_EQ(ended.reason, reason);
    }
  }

  // Counts by extension alone, whatever the prefix, so files of another abbreviation count as
  // well.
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
  h.settings.ucac4 = false;  // no inputs: the setup and the passes alone
  h.settings.abbreviation = "uc4";
  ASSERT_EQ(run(), run_outcome::completed);
  ASSERT_GE(h.trace.size(), 2u);
  EXPECT_EQ(h.trace[0], "state:Running");
  EXPECT_EQ(h.trace[1], "epoch_colour:window");
  EXPECT_EQ(area_file_count(), 290);
  const auto header = read_bytes(out / "uc4_1801.290");
  ASSERT_EQ(header.size(), header_size);
  EXPECT_EQ(header[109], 7);
  // All of the first 109 bytes have to be zero. The 7 in the byte after them equals the record
  // length by which the stop key test divides the file sizes.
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
  // A leading space is accepted but a trailing one is not, and a decimal comma is refused. The
  // last three cases are about range: 1e400 is beyond the largest double, about 1.8e308, in either
  // sign, while 1.7e308 just fits.
  const epoch_case cases[] = {{" 2017", true},   {"2017.5", true},  {"2017 ", false},
                              {"2017,5", false}, {"", false},       {"-", false},
                              {"1e400", false},  {"-1e400", false}, {"1.7e308", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("epoch \"") + c.text + "\"");
    // A folder and a host for each case keep the accepted epochs from leaving area files that the
    // next case would be asked about, and keep the counts of ends and colours at one run.
    temp_dir dir;
    fake_host host;
    host.settings.ucac4 = false;
    host.settings.epoch_text = c.text;
    const run_outcome outcome = run_conversion(host, {path_text(dir.path())});
    if (c.accepted) {
      EXPECT_EQ(outcome, run_outcome::completed);
      EXPECT_EQ(host.count("epoch_colour:window"), 1);
    } else {
      EXPECT_EQ(outcome, run_outcome::epoch_refused);
      EXPECT_EQ(host.trace, (std::vector<std::string>{"state:Running", "epoch_colour:red"}));
      ASSERT_EQ(host.ends.size(), 1u);
      EXPECT_EQ(host.ends[0].outcome, run_outcome::epoch_refused);
      // The epoch is checked after the log is opened and before the headers are made, so a refusal
      // leaves "Started" and no area file.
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
  // The missing file is asked about before the area files are created, so answering No leaves none
  // behind.
  EXPECT_EQ(area_file_count(), 0);
}

TEST_F(ConversionRun, MissingFirstFileQuestionNamesTheCatalogueTheFileAndTheFolder) {
  h.settings.tycho2 = true;
  h.settings.tycho2_folder = (catalogue / "tycho2").string();
  h.answers = {true, true};
  ASSERT_EQ(run(), run_outcome::completed);
  ASSERT_EQ(h.questions.size(), 2u);
  const std::string folders[] = {h.settings.tycho2_folder, h.settings.ucac4_folder};
  const catalogue_id catalogues[] = {catalogue_id::tycho2, catalogue_id::ucac4};
  // The question is about tyc2.dat.00, although two supplement files come before it in the order
  // of inputs. Tycho-2 is asked about before UCAC4, and each question takes one of the two
  // answers.
  const char* files[] = {"tyc2.dat.00", "z001"};
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(files[i]);
    EXPECT_EQ(h.questions[i].kind, question_kind::first_file_missing);
    EXPECT_EQ(h.questions[i].catalogue, catalogues[i]);
    EXPECT_EQ(h.questions[i].file, files[i]);
    EXPECT_EQ(h.questions[i].folder, folders[i]);
  }
}

TEST_F(ConversionRun, MissingZonesBeepOncePerPassAfterYes) {
  write_zone_file(catalogue / "z002", {testing::record_of_mag10(50)});
  h.answers = {true};
  h.settings.spinner_position = 20;  // 2.0: two passes with sorting at 1.0
  h.settings.sorting = sort_choice::one;
  ASSERT_EQ(run(), run_outcome::completed);
  // Of the 900 zones only z002 exists, which leaves 899 missing. Each is tried again in both
  // passes, so there are 1798 beeps but just one question.
  EXPECT_EQ(h.count("beep"), 2 * 899);
  EXPECT_EQ(h.count("unreadable:" + (catalogue / "z001").string()), 2);
}

TEST_F(ConversionRun, OverwriteIsAskedForTheFirstFileOnlyAndNoLeavesFilesAlone) {
  h.settings.ucac4 = false;
  testing::write_text(out / "tyc_0101.290", "old first");
  testing::write_text(out / "tyc_0202.290", "old other");
  fs::create_directory(out / "tyc_1801.290");  // a folder in the way counts too
  testing::write_text(out / "uc4_0303.290", "another prefix");
  h.answers = {false};
  run_expecting_end(end_reason::answered_no);
  EXPECT_EQ(read_text(out / "tyc_0101.290"), "old first");
  EXPECT_EQ(read_text(out / "tyc_0202.290"), "old other");
  ASSERT_EQ(h.questions.size(), 1u);
  EXPECT_EQ(h.questions[0].kind, question_kind::area_files_exist);
  EXPECT_EQ(h.questions[0].file, "tyc_0101.290");
  EXPECT_EQ(h.questions[0].folder, options.output_dir);
  EXPECT_EQ(h.questions[0].file_prefix, "tyc_");
  // The three are 0101, 0202 and the folder named 1801; uc4_0303 has another prefix and is left
  // out. The count informs the user, while the existence of the first file alone decides whether
  // the question is put.
  EXPECT_EQ(h.questions[0].area_files_existing, 3);
  fs::remove(out / "tyc_1801.290");

  // With the first file gone no question comes up, even though 0202 is still there. This run then
  // creates all the files, so the next run finds the first one again and asks.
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

TEST_F(ConversionRun, AreaFileThatFailsToCloseEndsTheRunBeforeReady) {
  write_zone_file(catalogue / "z001", {testing::record_of_mag10(50)});
  // The 290 headers close first; the 291st close of an area file is the
  // last one, after the only star's record.
  const testing::file_faults faults(
      {{testing::file_call::close, 291, ".290", testing::fault_effect::fail, EIO}});
  try {
    run();
    ADD_FAILURE() << "the run completed";
  } catch (const io_error& error) {
    EXPECT_EQ(error.code(), EIO);
    EXPECT_EQ(error.path(), faults.struck().at(0).path);
  }
  // The pass has its line in the log but "Ready." has not, so a failed close is never reported as
  // a finished run.
  EXPECT_EQ(log_texts(out.path()).back(), "Up_to_mag 18 stars_done:1");
}

TEST_F(ConversionRun, CacheFolderLeftByAnEarlierRunOfTheProcessGoesInTheNext) {
  std::vector<zone_record> stars;
  // Eight stars from magnitude -1.5 to 2.0, spread over the first pass and later ones, so that
  // some have to be kept for a pass after the first.
  for (std::int32_t mag10 = -15; mag10 <= 20; mag10 += 5)
    stars.push_back(testing::record_of_mag10(mag10));
  write_zone_file(catalogue / "z001", stars);
  h.settings.sorting = sort_choice::tenth;
  h.settings.spinner_position = 20;  // 2.0: eleven passes
  options.gather_limit = 1;          // every star of a later pass goes to the cache file
  const auto cache_folders = [&] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(out.path()))
      n += entry.path().filename().string().starts_with(".star290-cache-") ? 1 : 0;
    return n;
  };
  h.answers = {true, true};
  {
    // The system refuses to remove the cache.
    const testing::file_faults faults(
        {{testing::file_call::remove, 0, ".star290-cache-", testing::fault_effect::fail, EBUSY}});
    ASSERT_EQ(run(), run_outcome::completed);
    ASSERT_FALSE(faults.struck().empty());
  }
  EXPECT_EQ(cache_folders(), 1);
  ASSERT_EQ(run(), run_outcome::completed);
  EXPECT_EQ(cache_folders(), 0);
}

TEST_F(ConversionRun, AbbreviationThatLeavesTheFolderIsRefusedBeforeAnyFile) {
  // A slash, a backslash and a control character. The output folder has to stay empty, without
  // even result.txt, so this check comes before the log is opened, unlike that of the epoch.
  for (const char* abbreviation : {"a/b", "x\\y", "t\x01"}) {
    SCOPED_TRACE(abbreviation);
    h.settings.abbreviation = abbreviation;
    h.trace.clear();
    EXPECT_EQ(run(), run_outcome::abbreviation_refused);
    ASSERT_EQ(h.trace.size(), 1u);
    EXPECT_EQ(h.trace[0].rfind("message:Error:The abbreviation", 0), 0u) << h.trace[0];
    EXPECT_EQ(h.ends.back().outcome, run_outcome::abbreviation_refused);
    EXPECT_TRUE(fs::is_empty(out.path()));
  }
  EXPECT_NE(abbreviation_problem("a/b").find("\"/\""), std::string::npos);
  EXPECT_NE(abbreviation_problem("t\x01").find("0x01"), std::string::npos);
  // Dots and an empty text are harmless here because "_0101.290" and the like are appended: ".."
  // gives the plain file name ".._0101.290", which stays in the folder.
  for (const char* ordinary : {"tyc", "é.x", "..", ".", ""})
    EXPECT_EQ(abbreviation_problem(ordinary), "") << ordinary;
}

// The upper bound as the log writes it, worked out by the C library: the
// extended sum printed to 15 significant digits.
std::string c_library_up_to_mag(const magnitude_window& w) {
  char text[64];
  // The cast comes before the addition, so the sum is formed in long double and not rounded to a
  // double first. %Lg drops trailing zeros, which turns a bound of 18 into "18" and not "18.0".
  std::snprintf(text, sizeof text, "%.15Lg", static_cast<long double>(w.pass_low) + w.pass_width);
  return text;
}

TEST(PassLog, UpToMagIsTheExtendedSumForEveryMaximumAtTenths) {
  std::set<std::string> logged;
  // Covers each maximum from 2.0 to 23.4 in steps of a tenth. The division is done in long double
  // and rounded to a double once, which gives the double nearest to the tenth.
  for (int position = 20; position <= 234; ++position) {
    const double max = static_cast<double>(static_cast<long double>(position) / 10.0L);
    for (const magnitude_window& w : pass_plan(0.1, max)) {
      const std::string text = up_to_mag_number(w, ".");
      ASSERT_EQ(text, c_library_up_to_mag(w)) << "maximum " << max << ", pass from " << w.pass_low;
      // The set gathers the texts of all plans, so the checks below hold across every maximum: the
      // extended texts must turn up somewhere and the double ones nowhere.
      logged.insert(text);
    }
  }
  // Bounds that the sum rounded to a double would misstate.
  for (const char* extended : {"6.2", "9.29999999999999", "22.3"})
    EXPECT_EQ(logged.count(extended), 1u) << extended;
  for (const char* as_double : {"6.19999999999999", "9.29999999999998", "22.3000000000001"})
    EXPECT_EQ(logged.count(as_double), 0u) << as_double;
  // A low bound of 1.0 and a width of 0.1 give 1.1, written with the separator that was passed in.
  EXPECT_EQ(up_to_mag_number({1.0, 0.1}, ","), "1,1");
}

TEST_F(ConversionRun, LogLinesCarryTheExtendedSum) {
  h.settings.ucac4 = false;
  h.settings.sorting = sort_choice::tenth;
  h.settings.spinner_position = 234;
  ASSERT_EQ(run(), run_outcome::completed);
  // The same bounds as in the test above, now read from the log of a real run. Comparing the whole
  // list also fixes the number and order of the passes.
  std::vector<std::string> expected{"Started"};
  for (const magnitude_window& w : pass_plan(0.1, 23.4))
    expected.push_back("Up_to_mag " + c_library_up_to_mag(w) + " stars_done:0");
  expected.push_back("Ready.   Stars done:0");
  EXPECT_EQ(log_texts(out.path()), expected);
}

TEST_F(ConversionRun, ProgressTextBeforeEachZoneAndLogLinesInTheUsersLocale) {
  write_zone_file(catalogue / "z001", {testing::record_of_mag10(5), testing::record_of_mag10(11)});
  h.settings.sorting = sort_choice::tenth;
  // A maximum of 2.1 gives twelve passes: one from -2.0 to 1.0, then eleven of a tenth each. With
  // "Started" and "Ready." the log has fourteen lines.
  h.settings.spinner_position = 21;
  h.separator = ",";
  ASSERT_EQ(run(), run_outcome::completed);
  const auto status = h.lines("status:");
  ASSERT_GE(status.size(), 2u);
  EXPECT_EQ(status[0], "");
  // The progress text keeps the decimal point although the host's separator is a comma; only the
  // log lines follow the separator.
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
  h.settings.sorting = sort_choice::one;
  h.settings.spinner_position = 30;
  // The keys are polled once per zone, so the first pass takes polls 1 to 900 and poll 901 follows
  // z001 in the second pass.
  h.held_at_poll[900 + 1] = {control_key::f4};  // end of z001 in the second pass
  run_expecting_end(end_reason::stop_key);
  EXPECT_EQ(log_texts(out.path()),
            (std::vector<std::string>{"Started", "Up_to_mag 1 stars_done:1"}));
  int records = 0;
  // Adds up the records of all areas, so the test needn't know where the stars lie. The second
  // star was written before the key was seen: two records are on disk, though the log names just
  // the first pass.
  for (const auto& name : area_names)
    records += static_cast<int>((read_bytes(out / ("tyc_" + name)).size() - header_size) / 7);
  EXPECT_EQ(records, 2);
}

TEST_F(ConversionRun, ZoneShorterThanOneRecordEndsTheRunWithStreamReadError) {
  // A record takes 78 bytes, so 40 bytes don't hold even one. The zone is not skipped as a missing
  // one would be; the error ends the run.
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
  // The two counts stand on either side of the limit: 100 stars still get the completion box, 101
  // lead to the power-off.
  for (int stars : {100, 101}) {
    SCOPED_TRACE(stars);
    std::vector<zone_record> records(static_cast<std::size_t>(stars), testing::record_of_mag10(80));
    write_zone_file(catalogue / "z001", records);
    h.settings.power_down = true;
    h.trace.clear();
    // The second round finds the area files of the first and needs a Yes to overwrite them. The
    // trace is cleared for each round but the list of ends is not, hence the calls of back().
    h.answers = {true};
    ASSERT_EQ(run(), run_outcome::completed);
    EXPECT_EQ(h.ends.back().stars_done, stars);
    EXPECT_EQ(h.ends.back().power_off_requested, stars > 100);
    if (stars > 100) {
      EXPECT_EQ(h.ends.back().power_off_answer, "Shutdown Initiated");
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

TEST_F(ConversionRun, SkippedInputsSayWhichAndWhy) {
  // suppl_1.dat missing, suppl_2.dat a folder, tyc2.dat.00 not UTF-8 text.
  const fs::path tycho = catalogue / "tycho2";
  fs::create_directories(tycho / "suppl_2.dat");
  // A UTF-8 byte order mark followed by 0xFF, a byte that never occurs in UTF-8. The file exists,
  // so no question comes up, and its damage has no system error code, hence the 0 below.
  testing::write_text(tycho / "tyc2.dat.00", "\xEF\xBB\xBF\xFF");
  write_zone_file(catalogue / "z001", {testing::record_of_mag10(50)});
  h.settings.tycho2 = true;
  h.settings.tycho2_folder = tycho.string();
  ASSERT_EQ(run(), run_outcome::completed);

  struct skip_case {
    catalogue_id catalogue;
    int input;
    const char* name;
    skip_reason why;
    int code;
  };
  // Inputs are numbered from 0 within a catalogue. Tycho-2 has its two supplements at 0 and 1, so
  // tyc2.dat.19 is input 21; z900 is input 899.
  const skip_case cases[] = {
      {catalogue_id::tycho2, 0, "suppl_1.dat", skip_reason::missing, ENOENT},
      {catalogue_id::tycho2, 1, "suppl_2.dat", skip_reason::unreadable,
       testing::folder_as_file_code},
      {catalogue_id::tycho2, 2, "tyc2.dat.00", skip_reason::damaged, 0},
      {catalogue_id::tycho2, 21, "tyc2.dat.19", skip_reason::missing, ENOENT},
      {catalogue_id::ucac4, 1, "z002", skip_reason::missing, ENOENT},
      {catalogue_id::ucac4, 899, "z900", skip_reason::missing, ENOENT},
  };
  // One pass: every Tycho-2 file and every zone but z001.
  ASSERT_EQ(h.skips.size(), 22u + 899u);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto found = std::find_if(h.skips.begin(), h.skips.end(),
                                    [&](const auto& s) { return s.name == c.name; });
    ASSERT_NE(found, h.skips.end());
    EXPECT_EQ(found->catalogue, c.catalogue);
    EXPECT_EQ(found->input, c.input);
    EXPECT_EQ(found->why, c.why);
    EXPECT_EQ(found->code, c.code);
  }
  // A Tycho-2 file names itself in the caption; a zone does not.
  EXPECT_EQ(h.count("caption:Error reading file: " + (tycho / "suppl_2.dat").string()), 1);
  EXPECT_EQ(h.lines("caption:Error reading file: ").size(), 22u);
}

#ifndef _WIN32
TEST_F(ConversionRun, HeaderWithoutRoomNamesItsFileAndEndsTheRun) {
  h.settings.ucac4 = false;
  // Writes to /dev/full fail with ENOSPC on Linux, so the link makes the first header fail as on a
  // full disk. Windows has no such device, hence the condition around the test.
  fs::create_symlink("/dev/full", out / "tyc_0101.290");
  ASSERT_EQ(run(), run_outcome::header_write_failed);
  EXPECT_EQ(h.lines("message:"),
            std::vector<std::string>{"Error:ERROR !!! Can\"t create file files. Close ORLIMAP"});
  ASSERT_EQ(h.ends.size(), 1u);
  EXPECT_EQ(h.ends[0].outcome, run_outcome::header_write_failed);
  ASSERT_EQ(h.messages.size(), 1u);
  EXPECT_EQ(h.messages[0].kind, message_kind::header_write_failed);
  EXPECT_EQ(h.messages[0].path, path_text(out / "tyc_0101.290"));
  EXPECT_EQ(h.messages[0].code, ENOSPC);
  EXPECT_EQ(h.lines("state:"), std::vector<std::string>{"Running"});  // kept, not Finished
}
#endif

// A control changed while the run processes window events counts where the
// run reads that control again, and only there.
TEST_F(ConversionRun, SettingsChangedDuringARunCountWhereTheyAreReadAgain) {
  const fs::path a = catalogue / "a";
  const fs::path b = catalogue / "b";
  fs::create_directories(a);
  fs::create_directories(b);
  zone_record labelled = testing::record_of_mag10(50);
  labelled.icf = 100000000;  // carries the Tycho-2 label
  // Both folders hold the same four stars, two of them labelled, so a changed folder shows in the
  // paths opened and not in the star counts.
  for (const fs::path& folder : {a, b}) {
    write_zone_file(folder / "z001", {labelled, testing::record_of_mag10(50)});
    write_zone_file(folder / "z002", {labelled, testing::record_of_mag10(50)});
  }
  const fs::path c_folder = catalogue / "c";  // enough stars for a power-off
  fs::create_directories(c_folder);
  write_zone_file(c_folder / "z001", std::vector<zone_record>(101, testing::record_of_mag10(50)));
  struct change_case {
    const char* name;
    std::function<void(run_settings&)> set_up;
    int at_events;  // the change is made at this call of process_pending_events
    std::function<void(run_settings&)> change;
    std::function<void(const fake_host&)> check;
  };
  const std::string a_text = a.string();
  const std::string b_text = b.string();
  const auto no_set_up = [](run_settings&) {};
  const change_case cases[] = {
      // Events come before and after every zone: the third call is before z002.
      {"UCAC4 folder, from the next zone on", no_set_up, 3,
       [&](run_settings& s) { s.ucac4_folder = b_text; },
       [&](const fake_host& host) {
         ASSERT_GE(host.input_paths.size(), 2u);
         EXPECT_EQ(host.input_paths[0], input_path(a_text, "z001"));
         EXPECT_EQ(host.input_paths[1], input_path(b_text, "z002"));
       }},
      {"Tycho-2 box, at every labelled record", no_set_up, 3,
       [](run_settings& s) { s.tycho2 = true; },
       [](const fake_host& host) {
         // Without the change all four stars would count. The box is ticked after z001 is done, so
         // its labelled star is already in and just the one in z002 is dropped.
         EXPECT_EQ(host.ends.back().uc4_stars, 3);  // z002's labelled star is left out
       }},
      // The first call comes after the first Tycho-2 file.
      {"UCAC4 box, when its sweep starts",
       [&](run_settings& s) {
         s.tycho2 = true;
         s.tycho2_folder = a_text;  // no Tycho-2 files: asked, and answered Yes
       },
       1, [](run_settings& s) { s.ucac4 = false; },
       [](const fake_host& host) { EXPECT_EQ(host.input_paths.size(), 22u); }},
      {"power-off, at the end", [&](run_settings& s) { s.ucac4_folder = c_folder.string(); }, 1,
       [](run_settings& s) { s.power_down = true; },
       [](const fake_host& host) { EXPECT_TRUE(host.ends.back().power_off_requested); }},
      {"abbreviation, sorting and record type, never", no_set_up, 1,
       [](run_settings& s) {
         s.abbreviation = "new";
         s.sorting = sort_choice::tenth;
         s.short_records = false;
       },
       [&](const fake_host& host) {
         EXPECT_EQ(host.ends.back().stars_done, 4);
         EXPECT_FALSE(fs::exists(out / "new_0101.290"));
         // "Started", one pass and "Ready."; sorting by tenths would have given a line for each of
         // many passes.
         EXPECT_EQ(log_texts(out.path()).size(), 3u);  // one pass
         EXPECT_EQ(read_bytes(out / "tyc_0101.290")[109], 7);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fake_host host;
    host.settings.ucac4_folder = a_text;
    c.set_up(host.settings);
    // All cases write to the same output folder, so from the second case on the area files exist
    // and the overwrite question takes an answer.
    host.answers = {true, true};  // a missing catalogue, and the overwrite question
    host.on_events = [&](int n) {
      if (n == c.at_events) c.change(host.settings);
    };
    ASSERT_EQ(testing::run_conversion(host, options), run_outcome::completed);
    c.check(host);
  }
}

TEST_F(ConversionRun, CacheFolderIsGoneBeforeTheCompletionBoxPowerOffOrErrorBox) {
  const auto cache_folders = [this] {
    int n = 0;
    for (const auto& entry : fs::directory_iterator(out.path()))
      n += entry.path().filename().string().rfind(".star290-cache-", 0) == 0 ? 1 : 0;
    return n;
  };
  h.settings.sorting = sort_choice::one;
  // Small chunks, so that the kept stars reach the cache file: a catalogue
  // this small would otherwise stay in memory.
  options.gather_limit = 7;
  bool cache_seen = false;
  // Remembers whether the cache folder was ever there. Without this, a run that never made one
  // would also pass the check for no folder at the end.
  h.on_events = [&](int) { cache_seen = cache_seen || cache_folders() > 0; };
  // The -1 tells a hook that was never called from one that found no folder.
  int folders_at_the_end = -1;
  h.on_message_or_power_off = [&] { folders_at_the_end = cache_folders(); };
  for (const int stars : {100, 101}) {  // the completion box, then the power-off
    SCOPED_TRACE(stars);
    // Faint stars, kept in the cache for the later passes.
    write_zone_file(catalogue / "z001", std::vector<zone_record>(static_cast<std::size_t>(stars),
                                                                 testing::record_of_mag10(150)));
    h.settings.power_down = true;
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
    // Taking the log away in the middle makes the run end with io_error while its cache is in use,
    // so the folder has to be removed as the exception leaves run().
    if (++events == 2000) fs::remove(out / "result.txt");  // in the third pass
  };
  EXPECT_THROW(run(), io_error);
  EXPECT_EQ(cache_folders(), 0);
}

}  // namespace
}  // namespace star290
