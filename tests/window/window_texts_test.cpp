// The words a window adds to the design's texts: folders as a user writes
// them, why nothing was found in a folder, the power-off note, the summary of
// inputs a run could not use, and the progress row's figures.
#include "window/window_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support/temp_dir.h"
#include "ucac4/ucac4_catalogue.h"
#include "window/lost_inputs.h"
#include "window/window_host.h"

namespace star290::window {
namespace {

using star290::testing::temp_dir;
using star290::testing::write_text;

// The home is passed in as an argument, so the cases don't depend on the account that runs them.
// With home "/", "~/stars" must give "/stars" and not "//stars": the separator after the tilde is
// not doubled when the home already ends in one.
TEST(ExpandHome, OnlyALeadingTildeBeforeASeparatorIsTheHome) {
  const struct {
    const char* typed;
    const char* home;
    const char* expanded;
  } cases[] = {
      {"~", "/home/astro", "/home/astro"},
      {"~/try/tycho2", "/home/astro", "/home/astro/try/tycho2"},
      {"~/", "/", "/"},
      {"~/stars", "/", "/stars"},
      {"~astro/stars", "/home/astro", "~astro/stars"},  // another user's: a name as typed
      {"stars/~", "/home/astro", "stars/~"},
      {"./~/x", "/home/astro", "./~/x"},
      {"", "/home/astro", ""},
      {"~/x", "", "~/x"},  // no home known: left as typed
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(expand_home(c.typed, c.home), c.expanded);
  }
}

// Each reason is built from what is really on disk, so the folders below are set up one per
// reason: missing, a file in its place, empty, filled with other names, and the wanted file one
// level further down.
TEST(QuestionDetails, SayWhereTheRunLookedAndWhyNothingWasThere) {
  temp_dir dir;
  const std::string root = dir.path().string();
  std::filesystem::create_directories(dir / "empty");
  std::filesystem::create_directories(dir / "other");
  write_text(dir / "other" / "readme.txt", "");
  // With readme.txt this makes the 2 entries that the expected text counts; neither matches z001,
  // plain or compressed.
  write_text(dir / "other" / "u4i", "");
  std::filesystem::create_directories(dir / "UCAC4" / "u4b");
  write_text(dir / "UCAC4" / "u4b" / "z001", "");
  write_text(dir / "a_file", "");
  const struct {
    const char* folder;
    std::string why;
  } cases[] = {
      {"missing", "there is no such folder"},
      {"a_file", "that is a file, not a folder"},
      {"empty", "the folder is empty"},
      {"other",
       "the folder holds 2 other files or folders, none of them z001, z001.gz or "
       "z001.bz2"},
      {"UCAC4", "it holds no z001, but its folder u4b does"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    const std::string folder = (dir / c.folder).string();
    // A fresh question for each case keeps a field set for one folder from reaching the next.
    question asked;
    asked.kind = question_kind::first_file_missing;
    asked.file = "z001";
    asked.folder = folder;
    EXPECT_EQ(question_details(asked), "Looked in " + folder + ": " + c.why + ".");
  }

  // A relative folder is named in full; the overwrite question counts the files.
  const auto working = std::filesystem::current_path();
  // The working folder belongs to the whole process. It is moved so that "." and "./tycho2"
  // resolve inside the temporary folder, and the expected texts then show the full path without
  // the dot.
  std::filesystem::current_path(dir.path());
  question asked;
  asked.kind = question_kind::area_files_exist;
  asked.file = "tyc_0101.290";
  asked.folder = ".";
  asked.file_prefix = "tyc_";
  asked.area_files_existing = 12;
  EXPECT_EQ(question_details(asked),
            "12 of the 290 area files tyc_*.290 are in " + root + "; Yes replaces all 290.");
  // The same question is reused, so the prefix and the count of 12 are still set; the text for a
  // missing first file must not show them.
  asked.kind = question_kind::first_file_missing;
  asked.file = "tyc2.dat.00";
  asked.folder = "./tycho2";
  EXPECT_EQ(question_details(asked),
            "Looked in " + (dir / "tycho2").string() + ": there is no such folder.");
  // Put back before the temporary folder goes out of scope, and so that later tests in this
  // process resolve relative paths as before. The checks above are EXPECT, not ASSERT, so a failed
  // one still reaches this line.
  std::filesystem::current_path(working);
}

TEST(PowerOffNote, SaysWhyTheComputerStaysOn) {
  EXPECT_EQ(power_off_note(false, "", 42),
            "The computer stays on: only 42 stars were written, and it is switched off after "
            "more than 100.");
  // An empty system message together with true means not permitted, while a message other than the
  // success text is quoted in brackets.
  EXPECT_EQ(power_off_note(true, "", 5000),
            "The computer stays on: the system does not allow this user to switch it off.");
  EXPECT_EQ(power_off_note(true, "Shutdown failed with 1314", 5000),
            "The computer stays on: the system refused to switch it off (Shutdown failed with "
            "1314).");
  // This message counts as success, and the empty note means there is nothing to tell.
  EXPECT_EQ(power_off_note(true, "Shutdown Initiated", 5000), "");
}

// The run's account in the run's words (run/input_losses.h), as one box.
TEST(LostInputs, TheRunsWordsInOneBoxWithWhatTheDatabaseLacks) {
  std::vector<input_loss> losses;
  // Both ends are included: 900 - 300 + 1 = 601 losses. No kind is set, so the expected "missing"
  // rests on the default of input_loss.
  for (int zone = 300; zone <= 900; ++zone) {
    input_loss loss;
    loss.catalogue = catalogue_id::ucac4;
    // Inputs count from 0 while zone names count from 1, so z300 is input 299, and input 6 below
    // is z007.
    loss.input = zone - 1;
    loss.path = "/data/u4b/" + ucac4_catalogue().inputs[zone - 1];
    losses.push_back(loss);
  }
  input_loss cut;
  cut.kind = loss_kind::cut_record;
  cut.input = 6;
  cut.path = "/data/u4b/z007";
  cut.bytes_left_out = 40;
  losses.push_back(cut);

  const box_text box = lost_inputs_box(losses);
  EXPECT_EQ(box.caption, "Incomplete database");
  EXPECT_EQ(box.icon, message_icon::warning);
  EXPECT_EQ(box.text,
            "The database lacks the stars of 601 missing input files and 1 record cut short.");
  // Losses are grouped by kind, with the shared folder named once. Consecutive zones shrink to a
  // range, and the byte count appears here but not in the short text.
  EXPECT_EQ(box.details,
            "601 of 900 UCAC4 zone files are missing from /data/u4b: z300\u2013z900.\n"
            "1 UCAC4 zone file in /data/u4b ends inside a record, whose bytes are left out, 40 "
            "bytes in all: z007 (40 bytes).");
}

TEST(ProgressFigures, ShareTimeLeftAndRate) {
  const struct {
    const char* name;
    // The share done, then the seconds left if they can be estimated. The estimates fit the
    // elapsed time: a quarter done in 10 s leaves 10 * 0.75 / 0.25 = 30 s.
    work_done done;
    double elapsed;
    std::int64_t stars;
    bool finished;
    int per_mille;
    const char* bar;
    const char* details;
  } cases[] = {
      {"nothing done yet",
       {0.0, std::nullopt},
       0.0,
       0,
       false,
       0,
       "0.0%",
       "estimating the time left"},
      {"too early to tell",
       {0.3, std::nullopt},
       1.0,
       1000,
       false,
       300,
       "30.0%",
       "estimating the time left   1,000 stars/s"},
      {"a quarter in ten seconds",
       {0.25, 30.0},
       10.0,
       123456,
       false,
       250,
       "25.0%",
       "0:30 left   12,346 stars/s"},
      {"hours left", {0.001, 99900.0}, 100.0, 0, false, 1, "0.1%", "27:45:00 left"},
      {"three seconds left", {0.9, 2.5}, 22.5, 0, false, 900, "90.0%", "0:03 left"},
      {"the last seconds", {0.9, 2.49}, 22.5, 0, false, 900, "90.0%", "a few seconds left"},
      {"completed",
       {0.999, std::nullopt},
       65.0,
       6500,
       true,
       1000,
       "100.0%",
       "done in 1:05   100 stars/s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Rounding is pinned at its edges: 2.5 s left shows as 0:03 but 2.49 s as "a few seconds
    // left", and 123456 stars in 10 s give 12,346 a second. With no stars the rate is dropped, and
    // finished forces 1000 per mille although the share is 0.999.
    const progress_figures figures = figures_for(c.done, c.elapsed, c.stars, c.finished);
    EXPECT_EQ(figures.per_mille, c.per_mille);
    EXPECT_EQ(figures.bar_text, c.bar);
    EXPECT_EQ(figures.details, c.details);
  }
}

}  // namespace
}  // namespace star290::window
