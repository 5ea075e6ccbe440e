// The pass cache against re-reading: the same catalogues converted both ways
// must give the same bytes and the same host trace, whatever happens during
// the run.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "io/path_text.h"
#include "run/conversion_run.h"
#include "sample/sample_catalogue.h"
#include "stardb/area_format.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"
#include "ucac4/zone_records.h"

namespace star290 {
namespace {

namespace fs = std::filesystem;
using testing::fake_host;
using testing::read_bytes;
using testing::temp_dir;

// Settings and a script of changes made while the run processes events.
struct scenario {
  sort_choice sort = sort_choice::tenth;
  bool short_record = true;
  bool tycho2 = true;
  // The convert function also writes this number as the magnitude text, so spinner and text agree:
  // 180 becomes "180".
  std::int32_t spinner = 180;
  std::size_t gather_limit = std::size_t{1} << 19;
  std::size_t ahead_limit = std::size_t{1} << 19;
  // Left empty, nothing changes during the run. Otherwise it gets the event number and the run's
  // own copy of the catalogue, which it may rewrite or rename freely.
  std::function<void(fake_host&, int event, const fs::path& catalogue)> during;
};

// What one conversion leaves for comparison. The text in ended is "completed", "ended" or the
// message of the exception that stopped the run, so a failing run is compared like any other.
struct outcome {
  std::vector<std::string> trace;
  std::vector<std::vector<std::uint8_t>> files;  // the 290 area files, then result.txt
  std::string ended;
};

class PassCache : public ::testing::Test {
 protected:
  // The sample is written once for the suite and only copied from afterwards. The static pointer
  // owns the folder until TearDownTestSuite deletes it.
  static void SetUpTestSuite() {
    sample_ = new temp_dir;
    sample::sample_options options;
    options.stars_per_zone = 2;
    options.tycho2_only_stars = 60;
    sample::write_sample_catalogue(sample_->path(), options);
    // Real data beside the generated: the southernmost UCAC4 zone.
    fs::copy_file(testing::test_data_dir() / "z001", sample_->path() / "ucac4" / "z001",
                  fs::copy_options::overwrite_existing);
  }
  static void TearDownTestSuite() { delete sample_; }

  // Converts a fresh copy of the sample with the given strategy.
  static outcome convert(const scenario& s, read_strategy strategy) {
    // Each call works in its own folder, because a scenario may rename or rewrite catalogue files
    // and the second strategy has to start from the same input as the first.
    temp_dir work;
    fs::copy(sample_->path(), work / "catalogue", fs::copy_options::recursive);
    fs::create_directories(work / "out");
    fake_host h;
    h.settings.tycho2 = s.tycho2;
    h.settings.ucac4_folder = (work / "catalogue" / "ucac4").string();
    h.settings.tycho2_folder = (work / "catalogue" / "tycho2").string();
    h.settings.sorting = s.sort;
    h.settings.short_records = s.short_record;
    h.settings.spinner_position = s.spinner;
    h.settings.magnitude_text = std::to_string(s.spinner);
    const fs::path catalogue = work / "catalogue";
    // The lambda refers to h and s, which both outlive the run inside this function.
    if (s.during) h.on_events = [&h, &s, catalogue](int event) { s.during(h, event, catalogue); };
    outcome result;
    // An exception is a result here, not a failure: both strategies must stop in the same way, and
    // the files written up to then are still collected below.
    try {
      run_options options{path_text(work / "out"), strategy};
      options.gather_limit = s.gather_limit;
      options.ahead_limit = s.ahead_limit;
      run_conversion(h, options);
      result.ended = "completed";
    } catch (const program_ended&) {
      result.ended = "ended";
    } catch (const std::exception& error) {
      result.ended = error.what();
    }
    // Paths name each run's own folder; the rest must agree.
    const std::string folder = work.path().string();
    // Every occurrence in a line is replaced. Searching again from the start ends because "<work>"
    // does not contain the folder's path.
    for (std::string& line : h.trace)
      for (auto at = line.find(folder); at != std::string::npos; at = line.find(folder))
        line.replace(at, folder.size(), "<work>");
    result.trace = std::move(h.trace);
    // Area files that do not exist are skipped, so a file written by one strategy alone shows up
    // as a different number of files.
    for (const auto& name : area_names)
      if (fs::exists(work / "out" / ("tyc_" + name)))
        result.files.push_back(read_bytes(work / "out" / ("tyc_" + name)));
    result.files.push_back(read_bytes(work / "out" / "result.txt"));
    // Nothing of the cache is left behind.
    for (const auto& entry : fs::directory_iterator(work / "out"))
      EXPECT_EQ(entry.path().filename().string().find(".star290-cache"), std::string::npos);
    return result;
  }

  // Rereading is the reference and the cached run is measured against it. The return type must
  // stay void, since ASSERT_EQ leaves the function with a plain return.
  static void expect_same(const scenario& s) {
    const outcome reread = convert(s, read_strategy::reread);
    const outcome cached = convert(s, read_strategy::cached);
    EXPECT_EQ(cached.ended, reread.ended);
    EXPECT_EQ(cached.trace.size(), reread.trace.size());
    const auto differ = std::mismatch(cached.trace.begin(), cached.trace.end(),
                                      reread.trace.begin(), reread.trace.end());
    EXPECT_TRUE(differ.first == cached.trace.end() && differ.second == reread.trace.end())
        << "host traces differ at line " << (differ.first - cached.trace.begin()) << ": "
        << (differ.first != cached.trace.end() ? *differ.first : "(end)") << " against "
        << (differ.second != reread.trace.end() ? *differ.second : "(end)");
    // This has to stop the function on a difference, because the loop below indexes both lists
    // with one counter.
    ASSERT_EQ(cached.files.size(), reread.files.size());
    for (std::size_t i = 0; i < cached.files.size(); ++i)
      EXPECT_TRUE(cached.files[i] == reread.files[i])
          << (i < area_names.size() ? area_names[i] : "result.txt") << " differs";
  }

  static temp_dir* sample_;
};
temp_dir* PassCache::sample_ = nullptr;

TEST_F(PassCache, SameBytesAndTraceForEverySortingAndRecordType) {
  // Two record types with four sortings, plus two extra limits for sorting by tenths, make 12
  // comparisons and so 24 conversions.
  for (const bool short_record : {true, false}) {
    for (const sort_choice sort :
         {sort_choice::tenth, sort_choice::one, sort_choice::three, sort_choice::none}) {
      SCOPED_TRACE(std::string(short_record ? "short" : "standard") + " records, sorting " +
                   std::to_string(static_cast<int>(sort)));
      scenario s;
      s.sort = sort;
      s.short_record = short_record;
      expect_same(s);
      if (sort == sort_choice::tenth) {
        SCOPED_TRACE("kept in chunks of 7 stars");
        s.gather_limit = 7;
        expect_same(s);
        // Files too large to be prepared ahead are written and kept by the
        // run's thread as they are read, a chunk at a time.
        SCOPED_TRACE("no file of more than 3 stars prepared ahead");
        // The gather limit of 7 set above stays in force, so this case combines both small limits.
        s.ahead_limit = 3;
        expect_same(s);
      }
    }
  }
}

// The scripts act at fixed event numbers. Both strategies must therefore produce the same events,
// or a change would reach them at different points of the run.
TEST_F(PassCache, SameBytesAndTraceWhenInputsAndSettingsChangeDuringTheRun) {
  struct change {
    const char* name;
    std::function<void(fake_host&, int, const fs::path&)> during;
  };
  const change changes[] = {
      {"a zone file grows in the second pass",
       [](fake_host&, int event, const fs::path& catalogue) {
         if (event == 2500) {
           auto bytes = read_bytes(catalogue / "ucac4" / "z005");
           const auto extra = testing::encode_zone_record(testing::record_of_mag10(125));
           bytes.insert(bytes.end(), extra.begin(), extra.end());
           testing::write_bytes(catalogue / "ucac4" / "z005", bytes);
         }
       }},
      {"Tycho-2 unticked, then ticked again",
       [](fake_host& h, int event, const fs::path&) {
         if (event == 500) h.settings.tycho2 = false;
         if (event == 2500) h.settings.tycho2 = true;
       }},
      {"the UCAC4 folder text changes",
       [](fake_host& h, int event, const fs::path& catalogue) {
         // The new folder is complete before the setting names it. It equals the old one except
         // for z010, which now holds just two records.
         if (event == 1200) {
           fs::copy(catalogue / "ucac4", catalogue / "other", fs::copy_options::recursive);
           testing::write_zone_file(catalogue / "other" / "z010",
                                    {testing::record_of_mag10(40), testing::record_of_mag10(150)});
           h.settings.ucac4_folder = (catalogue / "other").string();
         }
       }},
      {"a zone file and a Tycho-2 file missing for a while",
       [](fake_host&, int event, const fs::path& catalogue) {
         // The files are moved out of their folders rather than deleted, so that event 3000 brings
         // back the same bytes under the same names.
         if (event == 100) {
           fs::rename(catalogue / "ucac4" / "z300", catalogue / "z300.away");
           fs::rename(catalogue / "tycho2" / "tyc2.dat.03", catalogue / "tyc.away");
         }
         if (event == 3000) {
           fs::rename(catalogue / "z300.away", catalogue / "ucac4" / "z300");
           fs::rename(catalogue / "tyc.away", catalogue / "tycho2" / "tyc2.dat.03");
         }
       }},
      {"paused, then stopped",
       [](fake_host& h, int event, const fs::path&) {
         if (event == 10) h.held_at_poll[2000] = {control_key::f7};
         if (event == 20) h.held_at_poll[4000] = {control_key::f4};
       }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.name);
    scenario s;
    s.sort = sort_choice::one;
    s.short_record = false;
    s.during = c.during;
    expect_same(s);
  }
  // The kept stars of one pass lie in blocks shared by many files: a file
  // filed again after a change adds to blocks already written and read back.
  SCOPED_TRACE("a zone file grows, sorting 0.1, kept in chunks of 7 stars");
  scenario s;
  s.sort = sort_choice::tenth;
  s.short_record = false;
  s.gather_limit = 7;
  // This relies on the growing zone file staying the first entry of changes.
  s.during = changes[0].during;
  expect_same(s);
}

}  // namespace
}  // namespace star290
