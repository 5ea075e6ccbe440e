// The texts of the command line: the progress line in any terminal width,
// the dated lines of a batch log, folded file lists, errors with a path and
// "did you mean" hints.
#include "cli/terminal_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <regex>

#include "support/temp_dir.h"

namespace star290::cli {
namespace {

using star290::testing::temp_dir;
using star290::testing::write_text;

// Deep in a long run: pass 104 of 172, in zone z417.
const progress_view busy_run{.shown = true,
                             .from = "12.3",
                             .to = "12.4",
                             .zone = true,
                             .input = "z417",
                             .stars_done = 123456789,
                             .uc4_stars = 98765432,
                             .share = 0.4567,
                             .elapsed = 3600.0 * 5,
                             .seconds_left = 3600.0 * 5 / 0.4567 - 3600.0 * 5,
                             .stars_per_second = 6858.7,
                             .pass = 104,
                             .passes = 172};

// Widths 0 and 1 have room for nothing, so max(width, 1) asks for an empty line at both; no size
// is below 0. From there on a line may hold at most width - 1 bytes, 79 at width 80.
TEST(ProgressLine, NeverReachesTheLastColumnOfAnyWidth) {
  for (std::size_t width = 0; width <= 240; ++width) {
    SCOPED_TRACE(width);
    const std::string line = progress_line(busy_run, width);
    EXPECT_LT(line.size(), std::max<std::size_t>(width, 1));
    EXPECT_EQ(line.find('\n'), std::string::npos);
  }
}

TEST(ProgressLine, KeepsTheShareAndTimeLeftAndDropsDetailFirst) {
  struct width_case {
    std::size_t width;
    std::vector<const char*> shows;
  };
  // The time left of busy_run is 18000 / 0.4567 - 18000 = 21413 seconds, shown as 5:56:53; the
  // share 0.4567 shows as 45.7% and the pace 6858.7 as 6,859. Only the presence of a text is
  // checked, so each row tells what must survive: at 40 columns the zone and the star count may
  // go, at 24 only the share and the time left are required.
  const width_case cases[] = {
      {200,
       {"Now doing magnitude: 12.3 to 12.4", "Zone: z417", "UC4_stars: 98765432", "45.7%",
        "5:56:53 left", "6,859 stars/s"}},
      {80, {"mag 12.3 to 12.4", "z417", "123456789 stars", "45.7%", "5:56:53 left"}},
      {40, {"mag 12.3 to 12.4", "45.7%", "5:56:53 left"}},
      {24, {"45.7%", "5:56:53 left"}},
  };
  for (const auto& c : cases) {
    const std::string line = progress_line(busy_run, c.width);
    for (const char* text : c.shows) EXPECT_NE(line.find(text), std::string::npos) << line;
  }
}

TEST(ProgressLine, TellsNoTimeLeftBeforeTheRunHasShownItsPace) {
  progress_view starting = busy_run;
  starting.share = 0.0;
  starting.elapsed = 0.5;
  // An empty optional has to take the whole wording away, not print a zero. At width 200 there is
  // room for it, so its absence cannot come from a lack of columns.
  starting.seconds_left.reset();
  EXPECT_EQ(progress_line(starting, 200).find("left"), std::string::npos);
}

TEST(ProgressLine, SaysAFewSecondsWhereWholeSecondsWouldBeTooCoarse) {
  progress_view ending = busy_run;
  ending.share = 0.9;
  // The words give way to a clock time at 2.5 seconds: 2.49 still reads as a few seconds, while
  // 2.5 rounds up to 0:03. The share is part of the text looked for, so the two blanks after it
  // are fixed as well.
  for (const double left : {0.0, 1.4, 2.49}) {
    ending.seconds_left = left;
    EXPECT_NE(progress_line(ending, 80).find("90.0%  a few seconds left"), std::string::npos)
        << left;
  }
  ending.seconds_left = 2.5;
  EXPECT_NE(progress_line(ending, 80).find("90.0%  0:03 left"), std::string::npos);
}

TEST(DatedProgressLine, SaysWhenHowFarHowLongAndWhichPass) {
  // The date is handed in as text, not read from a clock, so the whole line can be compared
  // exactly. It leaves out the zone and the star counts that busy_run also carries.
  const std::string line = dated_progress_line(busy_run, "2026-12-15 09:30:01");
  EXPECT_EQ(line,
            "2026-12-15 09:30:01 45.7% done, 5:56:53 left, pass 104 of 172, Now doing "
            "magnitude: 12.3 to 12.4, 6,859 stars/s");
}

TEST(NearestName, SuggestsOnlyWhatIsClose) {
  const std::vector<std::string> commands{"convert", "sample", "verify", "dump", "map"};
  EXPECT_EQ(nearest_name("conver", commands), "convert");
  // Two swapped letters must still count as close, even in a name as short as map.
  EXPECT_EQ(nearest_name("verfiy", commands), "verify");
  EXPECT_EQ(nearest_name("mpa", commands), "map");
  EXPECT_EQ(nearest_name("frobnicate", commands), "");
  // A typed beginning outweighs the number of letters changed: --out is 5 edits from --ucac4 and 7
  // from --output-dir, yet the longer name is the one to suggest.
  EXPECT_EQ(nearest_name("--out", {"--output-dir", "--ucac4"}), "--output-dir");
}

TEST(IoErrorReport, NamesThePathTheReasonAndWhatToDo) {
  temp_dir dir;
  // The first case passes the record size of 78 but not the 50, so the report can get the 50 only
  // from this file, which must exist by then.
  write_text(dir / "z005", std::string(50, 'x'));
  // The write errors are built by hand from an errno value, its text and a path below this folder,
  // so no disk has to be really full or read-only.
  const std::string out = (dir / "out").string();
  struct report_case {
    const char* name;
    io_error error;
    std::vector<std::string> says;
  };
  const report_case cases[] = {
      {"a zone shorter than a record",
       io_error::cut_record("Stream read error", (dir / "z005").string(), "UCAC4", 78),
       {"cannot read " + (dir / "z005").string() + ": Stream read error", "holds 50 bytes",
        "a UCAC4 record is 78 bytes", "fetch it again"}},
      {"a read-only file system",
       io_error(EROFS, io_error_text(EROFS), out + "/result.txt"),
       {"cannot write " + out + "/result.txt: File access denied (read-only file system)",
        "--output-dir"}},
      {"no permission",
       io_error(EACCES, io_error_text(EACCES), out + "/uc4_0101.290"),
       {"no permission to write in " + out, "--output-dir"}},
      {"a full disk",
       io_error(ENOSPC, io_error_text(ENOSPC), out + "/uc4_0101.290"),
       {"Disk full (no space left on the device holding " + out + ")", "free some space"}},
      {"a folder that takes no files",
       io_error(ENOENT, io_error_text(ENOENT), out + "/result.txt"),
       {"The specified file was not found (the file is gone from " + out + ", or " + out +
        " takes no new files)"}},
      {"no path known", io_error(EIO, "I/O error 5"), {"I/O error 5."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string report = io_error_report(c.error, chosen_with("--output-dir"));
    // The texts are looked for one by one, which leaves the wording between them free to change.
    for (const std::string& text : c.says)
      EXPECT_NE(report.find(text), std::string::npos) << report;
  }
}

// Help wrapped at blanks, never inside a word, each line short of the last
// column, an option's description going on under its own column, or half
// way across a terminal too narrow for that.
TEST(WrappedHelp, BreaksAtBlanksUnderTheDescription) {
  // The description starts at column 30, which would leave only 19 characters a line at width 50,
  // so its further lines start about half way across. The paragraph of exit codes has no such
  // column and goes on at the left edge. The accented word checks that text beyond ASCII comes
  // through whole.
  const std::string help =
      "Usage: star290 convert [OPTIONS]\n"
      "\n"
      "Options:\n"
      "  --abbreviation TEXT         Start of the area file names, at most 3 characters "
      "(default: tyc with --tycho2, else uc4)\n"
      "\n"
      "Exit codes: 0 completed, 1 an I/O error, 2 bad usage or a refused setting, 2017 "
      "\u00e9t\u00e9.\n";
  const std::string wrapped = wrapped_help(help, 50);
  EXPECT_EQ(wrapped,
            "Usage: star290 convert [OPTIONS]\n"
            "\n"
            "Options:\n"
            "  --abbreviation TEXT         Start of the area\n"
            "                        file names, at most 3\n"
            "                        characters (default: tyc\n"
            "                        with --tycho2, else uc4)\n"
            "\n"
            "Exit codes: 0 completed, 1 an I/O error, 2 bad\n"
            "usage or a refused setting, 2017 \u00e9t\u00e9.\n");
  // Wide enough, nothing changes.
  EXPECT_EQ(wrapped_help(help, 200), help);
}

}  // namespace
}  // namespace star290::cli
