// The terminal host through whole runs: the missing inputs told once,
// folded, one bell, progress that fits the terminal or dated lines in a log, and what
// --power-off did.
#include "cli/terminal_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

#include "numbers/pass_plan.h"
#include "run/conversion_run.h"
#include "support/temp_dir.h"

namespace star290::cli {
namespace {

namespace fs = std::filesystem;
using star290::testing::temp_dir;

// Everything one run leaves to be checked: its outcome, the text of both streams and the host's
// own words for what the database lacks.
struct captured_run {
  run_outcome outcome{};
  std::string out;
  std::string err;
  std::string lacking;
};

// Reads a stream from its beginning, whatever its position, and closes it. The caller must not use
// the file afterwards; a file from tmpfile disappears with this.
std::string contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
  std::fclose(file);
  return text;
}

// A folder holding only the first zone file, as a user with a partial download has.
class TerminalRun : public ::testing::Test {
 protected:
  // Runs before each test, so every test starts with an empty output folder and fresh settings it
  // may change. STAR290_TEST_DATA must name a folder that holds z001.
  void SetUp() override {
    fs::create_directory(catalogue / "ucac4");
    fs::copy_file(fs::path(std::getenv("STAR290_TEST_DATA")) / "z001", catalogue / "ucac4/z001");
    settings.run.ucac4 = true;
    settings.run.ucac4_folder = (catalogue / "ucac4").string();
    settings.run.abbreviation = "uc4";
    settings.run.sorting = sort_choice::one;  // 18 passes
  }

  // Runs a conversion through a real terminal_host whose streams are temporary files. The caller
  // sets only the terminal properties and the power-off function; out and err are replaced here.
  captured_run run(terminal_io io) {
    captured_run result;
    io.out = std::tmpfile();
    io.err = std::tmpfile();
    // io is moved into the host below, so the two file pointers are kept here for reading
    // afterwards.
    std::FILE* const out_file = io.out;
    std::FILE* const err_file = io.err;
    {
      // The host lives in a block of its own and is gone before contents closes the files it
      // writes to.
      terminal_host host(settings, std::move(io));
      run_options options;
      options.output_dir = out.path();
      result.outcome = run_conversion(host, settings.run, options);
      // The order follows the end of a run: the result first, then the report on the power-off,
      // then the text on missing input.
      host.finish();
      host.report_power_off();
      result.lacking = host.lacking();
    }
    result.out = contents(out_file);
    result.err = contents(err_file);
    return result;
  }

  temp_dir catalogue;
  temp_dir out;
  convert_settings settings;
};

TEST_F(TerminalRun, OnANarrowTerminalEachMissingZoneIsToldOnceWithOneBell) {
  terminal_io io;
  // Claims a terminal although err is a file, and fixes the width, so the result does not depend
  // on where the tests run.
  io.err_is_terminal = true;
  io.fixed_width = 80;
  const captured_run result = run(io);
  ASSERT_EQ(result.outcome, run_outcome::completed);
  // 18 passes over 899 missing zones: one warning, one bell, and what the
  // database lacks for the last line.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\a'), 1);
  // The progress line is redrawn with carriage returns, so the single line break belongs to the
  // warning.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
  // The dot does not match a line break, so the list from z002 to z900 has to stand on one line
  // with the warning.
  const std::regex warning("star290: warning: 899 of 900 UCAC4 zone files are missing from " +
                           settings.run.ucac4_folder + ": z002.+z900\n");
  EXPECT_TRUE(std::regex_search(result.err, warning)) << result.err;
  EXPECT_EQ(result.lacking, "the stars of 899 missing input files");
  // Every redraw of the progress line fits in 79 columns.
  std::size_t at = 0;
  // Takes the text from one carriage return to the next one, a line break or an escape sequence,
  // and counts only what lies between. For "\rabc\033" that is 4 - 0 - 1 = 3 columns.
  while ((at = result.err.find('\r', at)) != std::string::npos) {
    const std::size_t end = result.err.find_first_of("\r\n\033", at + 1);
    EXPECT_LE(end - at - 1, 79u) << result.err.substr(at + 1, end - at - 1);
    at = end;
  }
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1);
  EXPECT_TRUE(result.out.starts_with("Ready.   Stars done:")) << result.out;
}

// The share shown is the run's share of the work done; where the passes and
// files stand does not move it.
TEST(TerminalProgress, ShowsTheShareOfTheWorkNotOfTheFiles) {
  terminal_io io;
  io.err_is_terminal = true;
  io.fixed_width = 80;
  io.err = std::tmpfile();
  std::FILE* const err_file = io.err;
  {
    terminal_host host(convert_settings{}, std::move(io));
    // The events are sent to the host directly, without a conversion, so that the position in the
    // files and the share of work can contradict each other.
    pass_begun pass;
    pass.pass = 1;
    pass.passes = 4;
    host.on_pass_begun(pass);
    input_begun input;  // nearly a quarter of the files
    input.file = 900;
    input.files_per_pass = 922;
    host.on_input_begun(input);
    host.on_work_done({0.625, std::nullopt});
  }
  const std::string err = contents(err_file);
  EXPECT_NE(err.find("62.5%"), std::string::npos) << err;
  // Counted by files the share would be 900 / 922 / 4, about 24.4%, so a "24." would show that the
  // wrong measure is in use.
  EXPECT_EQ(err.find("24."), std::string::npos) << err;
}

// A default terminal_io is not a terminal, as when stderr goes to a file: neither bell nor
// carriage return may appear in it.
TEST_F(TerminalRun, InALogProgressIsADatedLineNowAndThenAndNothingRings) {
  const captured_run result = run(terminal_io{});
  ASSERT_EQ(result.outcome, run_outcome::completed);
  EXPECT_EQ(result.err.find('\a'), std::string::npos);
  EXPECT_EQ(result.err.find('\r'), std::string::npos);
  const std::regex dated(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d )");
  int dated_lines = 0;
  int warnings = 0;
  std::size_t at = 0;
  // Sorts every line of stderr into progress or warning. Any other line is a failure, so new
  // output in a log has to be added here.
  for (std::size_t end; (end = result.err.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = result.err.substr(at, end - at);
    if (std::regex_search(line, dated))
      ++dated_lines;
    else if (line.starts_with("star290: warning:"))
      ++warnings;
    else
      ADD_FAILURE() << line;
  }
  // The end of the first pass, then a line every few seconds, not one a pass.
  EXPECT_GE(dated_lines, 1);
  // Fewer lines than the 18 passes shows that the lines follow the clock and not the passes.
  EXPECT_LT(dated_lines, static_cast<int>(pass_plan(1.0, 18.0).size()));
  EXPECT_EQ(warnings, 1);
  EXPECT_EQ(result.err.find("Ready."), std::string::npos);  // the result goes to stdout alone
}

// The one line left is the warning about the missing zones, which quiet does not suppress.
TEST_F(TerminalRun, QuietShowsNoProgress) {
  settings.quiet = true;
  const captured_run result = run(terminal_io{});
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

TEST_F(TerminalRun, OverwriteQuestionSaysHowManyAreaFilesAreThere) {
  // Only the two uc4_ files carry the prefix of this run; the tyc_ file must not be counted, hence
  // 2 of 290.
  for (const char* name : {"uc4_0101.290", "uc4_0202.290", "tyc_0303.290"})
    star290::testing::write_text(out / name, "old");
  // Yes is assumed for the question, yet question and answer must still appear in the output, even
  // with quiet set.
  settings.assume_yes = true;
  settings.quiet = true;
  const captured_run result = run(terminal_io{});
  ASSERT_EQ(result.outcome, run_outcome::completed);
  EXPECT_NE(
      result.err.find("star290: 2 of the 290 area files uc4_*.290 exist in " + out.path().string() +
                      "; Yes replaces all 290\nAttention !: Destination files exist, "
                      "overwrite ? yes\n"),
      std::string::npos)
      << result.err;
}

TEST_F(TerminalRun, PowerOffThatCannotBeHonouredSaysWhy) {
  struct power_case {
    const char* name;
    std::int32_t spinner;
    // What the power-off function returns. An empty answer is reported as not allowed, and a
    // refusal is quoted in parentheses.
    const char* system_answer;
    const char* says;  // empty: nothing to say
  };
  const power_case cases[] = {
      {"switched off", 180, "Shutdown Initiated", ""},
      {"not allowed", 180, "", "the system does not allow this user"},
      {"refused", 180, "Shutdown failed with 5", "(Shutdown failed with 5)"},
      {"too few stars", 20, "Shutdown Initiated", "only 0 stars were written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    settings.run.power_down = true;
    settings.quiet = true;
    settings.run.sorting = sort_choice::none;
    // The four runs share one output folder, so from the second on the area files already exist
    // and the overwrite question needs its yes.
    settings.assume_yes = true;
    settings.run.spinner_position = c.spinner;
    // Position and text have to state the same limit. At 20 no star of the sample zone is written,
    // which gives the "only 0 stars" case.
    settings.run.magnitude_text = std::to_string(c.spinner);
    terminal_io io;
    int asked = 0;
    const std::string answer = c.system_answer;
    // The counter is captured by reference so that it can be read after the run, the answer by
    // value so that the function carries its own copy.
    io.power_off = [&asked, answer] {
      ++asked;
      return answer;
    };
    const captured_run result = run(std::move(io));
    // With too few stars the system must not be asked at all; in the other three cases it is asked
    // exactly once.
    EXPECT_EQ(asked, c.spinner > 20 ? 1 : 0);
    EXPECT_TRUE(result.out.starts_with("Ready.   Stars done:")) << result.out;
    // What happened to the power-off is told on stderr, so stdout keeps its single result line for
    // scripts.
    EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 1) << result.out;
    if (*c.says == '\0')
      EXPECT_EQ(result.err.find("stays on"), std::string::npos) << result.err;
    else
      EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace star290::cli
