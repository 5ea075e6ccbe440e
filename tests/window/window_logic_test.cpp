// The window's logic over a fake view, with real conversions of the sample
// catalogue: drawn at a human's pace and ending on the run's last texts,
// every way a run ends shown in its box, the inputs it could not use summed
// up, and folders taken as a user writes them.
#include "window/window_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "fake_view.h"
#include "sample/sample_catalogue.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"
#include "ucac4/ucac4_catalogue.h"

namespace star290::window {
namespace {

namespace fs = std::filesystem;
using star290::testing::fake_view;
using star290::testing::temp_dir;

class WindowLogic : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    catalogue_ = new temp_dir;
    sample::write_sample_catalogue((catalogue_->path()).string());
  }
  static void TearDownTestSuite() { delete catalogue_; }

  void SetUp() override {
    view.texts[text_box::ucac4_folder] = (catalogue_->path() / "ucac4").string();
    view.texts[text_box::tycho2_folder] = (catalogue_->path() / "tycho2").string();
    view.texts[text_box::output_folder] = (out.path() / "stars").string();
  }

  // Both catalogues, sorted at 1.0: 18 passes of 922 inputs.
  void select_both_sorted() {
    view.boxes[check_box::tycho2] = true;
    view.sorting = 1;
  }
  // The same run through the engine's scripted host: what the run showed.
  star290::testing::fake_host reference_run() {
    star290::testing::fake_host reference;
    reference.settings.tycho2 = true;
    reference.settings.tycho2_folder = view.texts[text_box::tycho2_folder];
    reference.settings.ucac4_folder = view.texts[text_box::ucac4_folder];
    reference.settings.sorting = sort_choice::one;
    temp_dir where;
    EXPECT_EQ(star290::testing::run_conversion(reference, {where.path().string()}),
              run_outcome::completed);
    return reference;
  }
  std::size_t count(const std::string& line) const {
    return static_cast<std::size_t>(std::count(view.trace.begin(), view.trace.end(), line));
  }
  std::size_t position(const std::string& prefix) const {
    for (std::size_t i = 0; i < view.trace.size(); ++i)
      if (view.trace[i].compare(0, prefix.size(), prefix) == 0) return i;
    return view.trace.size();
  }

  static temp_dir* catalogue_;
  temp_dir out;
  fake_view view;
  window_logic logic{view};
};

temp_dir* WindowLogic::catalogue_ = nullptr;

TEST_F(WindowLogic, DrawsAtAHumansPaceAndEndsOnTheRunsLastTexts) {
  select_both_sorted();
  // 10 microseconds pass between two looks at the clock.
  view.tick = std::chrono::microseconds(10);
  logic.start_pressed();
  const star290::testing::fake_host reference = reference_run();

  const auto captions = view.lines("caption:");
  const std::size_t inputs = reference.lines("caption:").size();
  ASSERT_GT(inputs, 18u * 922u - 1);
  // A draw at most every 100 ms of the clock, which moved 10 us per look.
  const std::size_t looks = inputs * 4;
  EXPECT_LE(captions.size(), looks / 10000 + 5) << "of " << inputs << " captions the run showed";
  EXPECT_LE(count("events"), looks / 10000 + 5);
  EXPECT_GE(captions.size(), 1u);
  // The last texts are the run's, drawn before the completion box.
  EXPECT_EQ(captions.back(), reference.lines("caption:").back());
  EXPECT_EQ(view.last("status:"), reference.lines("status:").back());
  EXPECT_LT(position("caption:" + captions.back()), position("completion:"));
  EXPECT_EQ(view.last("state:"), "Finished");
  EXPECT_EQ(view.last("progress:").substr(0, 15), "100.0% done in ");
}

TEST_F(WindowLogic, APauseIsDrawnBeforeItWaits) {
  view.held_at_poll[3] = {control_key::f7};
  logic.start_pressed();
  const std::size_t paused = position("state:Paused");
  ASSERT_LT(paused, view.trace.size());
  EXPECT_EQ(view.trace[paused + 1], "state_colour:red");
  EXPECT_EQ(view.trace[paused + 2], "progress:0.0% estimating the time left");
  EXPECT_EQ(view.trace[paused + 3], "sleep:500");
  EXPECT_EQ(view.last("state:"), "Finished");
}

TEST_F(WindowLogic, MissingInputsAreSummedUpBeforeTheCompletionBox) {
  temp_dir copy;
  // Copied into a folder not made yet: copying into one that exists fails on Windows.
  const fs::path partial = copy.path() / "catalogue";
  fs::copy(catalogue_->path(), partial, fs::copy_options::recursive);
  const std::vector<std::string>& zones = ucac4_catalogue().inputs;
  for (auto zone = zones.begin() + 299; zone != zones.end(); ++zone) {  // z300 to z900
    fs::remove(partial / "ucac4" / *zone);
  }
  fs::remove(partial / "tycho2" / "tyc2.dat.05");
  view.texts[text_box::ucac4_folder] = (partial / "ucac4").string();
  view.texts[text_box::tycho2_folder] = (partial / "tycho2").string();
  view.boxes[check_box::tycho2] = true;
  logic.start_pressed();

  EXPECT_EQ(view.beeps, 602);  // the design's beep, for every file in the one pass
  const auto told = view.lines("tell:");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0],
            "Incomplete database:The database lacks the stars of 602 missing input files.|1 of "
            "22 Tycho-2 files is missing from " +
                (partial / "tycho2").string() +
                ": tyc2.dat.05.\n601 of 900 UCAC4 zone files are missing from " +
                (partial / "ucac4").string() + ": z300\u2013z900.");
  EXPECT_LT(position("tell:"), position("completion:Ready:Ready."));

  // A second run that misses nothing says nothing of the first one's losses.
  view.texts[text_box::ucac4_folder] = (catalogue_->path() / "ucac4").string();
  view.texts[text_box::tycho2_folder] = (catalogue_->path() / "tycho2").string();
  view.answers = {true};  // the database is there now
  view.trace.clear();
  logic.start_pressed();
  EXPECT_TRUE(view.lines("tell:").empty());
  EXPECT_EQ(view.lines("completion:").size(), 1u);
}

TEST_F(WindowLogic, QuestionNamesTheFolderAndWhyNothingIsThere) {
  view.texts[text_box::ucac4_folder] = "~/UCAC4/u4b";
  view.home = out.path().string();
  logic.start_pressed();
  EXPECT_EQ(view.lines("ask:"),
            std::vector<std::string>{"Error:Can not find UCAC4 catalogue input file \"z001\", "
                                     "continue ?|Looked in " +
                                     (out.path() / "UCAC4" / "u4b").string() +
                                     ": there is no such folder."});
  EXPECT_EQ(view.last("end:"), "0");  // answered No
}

TEST_F(WindowLogic, FoldersTakeTheHomeAndTheOutputFolderIsMadeWhenTheRunStarts) {
  view.home = out.path().string();
  view.texts[text_box::output_folder] = "~/tilde-stars/";
  EXPECT_EQ(logic.output_folder(), (out.path() / "tilde-stars").string());
  EXPECT_FALSE(fs::exists(out.path() / "tilde-stars"));

  // A refused abbreviation writes nothing and makes no folder.
  view.texts[text_box::abbreviation] = "a/b";
  logic.start_pressed();
  EXPECT_FALSE(fs::exists(out.path() / "tilde-stars"));
  EXPECT_EQ(view.lines("tell:").size(), 1u);

  view.texts[text_box::abbreviation] = "uc4";
  view.open_folder_answer = true;
  logic.start_pressed();
  EXPECT_TRUE(fs::exists(out.path() / "tilde-stars" / "uc4_0101.290"));
  EXPECT_TRUE(fs::exists(out.path() / "tilde-stars" / "result.txt"));
  EXPECT_FALSE(fs::exists(fs::path("~")));
  EXPECT_EQ(view.last("open:"), (out.path() / "tilde-stars").string());
}

// The box is taken as typed, by the rule the terminal uses too: empty names
// the files "_0101.290", dots are ordinary, and only what no file name here
// can hold is refused.
TEST_F(WindowLogic, TheAbbreviationIsTakenAsTyped) {
  const struct {
    const char* typed;
    const char* first_file;  // nothing: refused
  } cases[] = {{"", "_0101.290"}, {"..", ".._0101.290"}, {"a/b", nullptr}, {"t\x01", nullptr}};
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const fs::path folder = out.path() / ("run" + std::to_string(++run));
    view.texts[text_box::output_folder] = folder.string();
    view.texts[text_box::abbreviation] = c.typed;
    view.trace.clear();
    logic.start_pressed();
    if (c.first_file != nullptr) {
      EXPECT_TRUE(fs::exists(folder / c.first_file));
      EXPECT_EQ(view.lines("completion:").size(), 1u);
    } else {
      EXPECT_FALSE(fs::exists(folder));
      ASSERT_EQ(view.lines("tell:").size(), 1u);
      EXPECT_NE(view.lines("tell:")[0].find("The abbreviation"), std::string::npos);
    }
  }
}

TEST_F(WindowLogic, EveryEndHasItsBox) {
  const std::string folder = (out.path() / "stars").string();
  const std::string where = "The star database and result.txt are in:\n" + folder;
  const struct {
    const char* name;
    bool power_down;
    const char* answer;
    bool opens;
    std::vector<std::string> boxes;
    std::string status;
  } cases[] = {
      {"completed", false, "", true, {"completion:Ready:Ready.   Stars done:N|" + where}, ""},
      {"powered off", true, "Shutdown Initiated", true, {}, "Shutdown Initiated"},
      {"power-off refused",
       true,
       "Shutdown failed with 5",
       true,
       {"completion:Ready:Ready.   Stars done:N|" + where +
        "\n\nThe computer stays on: the system refused to switch it off (Shutdown failed with "
        "5)."},
       "Shutdown failed with 5"},
      {"power-off right missing",
       true,
       "",
       true,
       {"completion:Ready:Ready.   Stars done:N|" + where +
        "\n\nThe computer stays on: the system does not allow this user to switch it off."},
       ""},
      {"folder not opened",
       false,
       "",
       false,
       {"completion:Ready:Ready.   Stars done:N|" + where,
        "tell:star290-gui:No program opened the folder. The star database and result.txt are "
        "in:\n" +
            folder + "|"},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.trace.clear();
    view.boxes[check_box::power_down] = c.power_down;
    view.power_off_answer = c.answer;
    view.open_folder_answer = true;
    view.folder_opens = c.opens;
    view.answers = {true, true, true};  // the database exists after the first run
    logic.start_pressed();
    std::vector<std::string> boxes;
    for (const std::string& line : view.trace) {
      if (line.rfind("completion:", 0) == 0 || line.rfind("tell:", 0) == 0) {
        std::string box = line;
        const auto count_at = box.find("Stars done:");
        if (count_at != std::string::npos)
          box.replace(count_at + 11, box.find('|') - count_at - 11, "N");
        boxes.push_back(box);
      }
    }
    EXPECT_EQ(boxes, c.boxes);
    if (c.power_down) {
      EXPECT_EQ(view.last("status:"), c.status);
    }
    EXPECT_EQ(view.last("state:"), "Finished");
  }
}

TEST_F(WindowLogic, RefusedEpochSaysWhyAndTheRunStops) {
  view.texts[text_box::epoch] = "20x7";
  logic.start_pressed();
  const std::string why =
      "The epoch \"20x7\" is not a year: type a number such as 2017 or 2017.5, with \".\" as the "
      "decimal point.";
  EXPECT_EQ(view.last("epoch:"), "red:" + why);
  EXPECT_EQ(view.last("status:"), why);
  EXPECT_EQ(view.last("state:"), "Stopped");
  EXPECT_TRUE(view.lines("tell:").empty());
  EXPECT_TRUE(view.lines("completion:").empty());

  view.texts[text_box::epoch] = "2017";
  logic.start_pressed();
  EXPECT_EQ(view.last("epoch:"), "window:");  // the designed hint again
  EXPECT_EQ(view.last("state:"), "Finished");
}

TEST_F(WindowLogic, ErrorEndingARunShowsTheErrorBoxOverTheLastTexts) {
  fs::create_directories(out.path() / "stars" / "tyc_0101.290" / "in_the_way");
  view.answers = {true};
  logic.start_pressed();
  const auto told = view.lines("tell:");
  ASSERT_EQ(told.size(), 1u);
  const std::string title = "star290-gui:" + std::string(testing::folder_as_file_text) + ".\n\n";
  EXPECT_EQ(told[0].rfind(title, 0), 0u) << told[0];
  EXPECT_EQ(view.last("state:"), "Running");  // as designed: the error box tells the end
  EXPECT_FALSE(logic.running());
}

}  // namespace
}  // namespace star290::window
