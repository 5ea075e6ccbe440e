// A run over a catalogue kept compressed, file by file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

#include "io/compressed_input.h"
#include "io/path_text.h"
#include "run/conversion_run.h"
#include "sample/sample_catalogue.h"
#include "stardb/area_format.h"
#include "support/compress.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace star290 {
namespace {

namespace fs = std::filesystem;
using testing::fake_host;
using testing::temp_dir;

using database = std::map<std::string, std::vector<std::uint8_t>>;

class CompressedCatalogue : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    plain_ = new temp_dir;
    sample::sample_options options;
    options.stars_per_zone = 3;
    options.tycho2_only_stars = 120;
    sample::write_sample_catalogue(plain_->path(), options);
    plain_database_ = new database(convert(plain_->path(), nullptr));
  }
  static void TearDownTestSuite() {
    delete plain_database_;
    delete plain_;
  }

  // Converts both catalogues, sorted at 3 magnitudes so every file is read
  // in several passes; the host is handed back for its trace.
  static database convert(const fs::path& catalogue, fake_host* traced) {
    fake_host local;
    fake_host& h = traced != nullptr ? *traced : local;
    h.settings.tycho2 = true;
    h.settings.ucac4 = true;
    h.settings.tycho2_folder = (catalogue / "tycho2").string();
    h.settings.ucac4_folder = (catalogue / "ucac4").string();
    h.settings.sorting = sort_choice::three;
    h.settings.short_records = false;
    temp_dir out;
    run_options options;
    options.output_dir = path_text(out.path());
    EXPECT_EQ(run_conversion(h, options), run_outcome::completed);
    database files;
    for (const auto& name : area_names) files[name] = testing::read_bytes(out / ("tyc_" + name));
    return files;
  }

  static std::size_t records(const database& files) {
    std::size_t bytes = 0;
    for (const auto& [name, content] : files) bytes += content.size() - header_size;
    return bytes / 11;
  }

  // A copy of the sample catalogue.
  // (Folder by folder: the Windows library will not copy a folder onto one
  // that exists.)
  static void copy_catalogue(const fs::path& to) {
    for (const auto& entry : fs::directory_iterator(plain_->path()))
      fs::copy(entry.path(), to / entry.path().filename(), fs::copy_options::recursive);
  }

  static temp_dir* plain_;
  static database* plain_database_;
};
temp_dir* CompressedCatalogue::plain_ = nullptr;
database* CompressedCatalogue::plain_database_ = nullptr;

TEST_F(CompressedCatalogue, ConvertsToTheBytesOfThePlainCatalogue) {
  ASSERT_GT(records(*plain_database_), 2000u);
  for (const bool ucac4_bzip2 : testing::bzip2_choices()) {
    temp_dir catalogue;
    copy_catalogue(catalogue.path());
    // Each catalogue all in one form, the other catalogue in the other form
    // (all gzip in a build without bzip2).
    for (const auto& entry : fs::recursive_directory_iterator(catalogue.path())) {
      if (!entry.is_regular_file()) continue;
      const bool zone = entry.path().parent_path().filename() == "ucac4";
      testing::compress_file(entry.path(), testing::bzip2_read && zone == ucac4_bzip2);
    }
    ASSERT_FALSE(fs::exists(catalogue / "ucac4" / "z001"));
    ASSERT_FALSE(fs::exists(catalogue / "tycho2" / "tyc2.dat.00"));
    fake_host h;
    EXPECT_TRUE(convert(catalogue.path(), &h) == *plain_database_) << ucac4_bzip2;
    EXPECT_EQ(h.count("beep"), 0);
    EXPECT_TRUE(h.lines("ask:").empty());  // the presence checks found the compressed files
  }
}

TEST_F(CompressedCatalogue, DamagedFilesAreSkippedWithABeepAndAWarning) {
  temp_dir catalogue;
  copy_catalogue(catalogue.path());
  const fs::path zone = catalogue / "ucac4" / "z001";
  const fs::path tycho = catalogue / "tycho2" / "tyc2.dat.00";
  testing::write_bytes(fs::path(zone) += ".gz", testing::read_bytes(zone));  // not gzip data
  fs::remove(zone);
  testing::compress_file(tycho, false);
  auto cut = testing::read_bytes(fs::path(tycho) += ".gz");
  cut.resize(cut.size() / 2);
  testing::write_bytes(fs::path(tycho) += ".gz", cut);

  fake_host h;
  const database damaged = convert(catalogue.path(), &h);
  const std::vector<std::string> warned = h.lines("unreadable:");
  EXPECT_GT(std::count(warned.begin(), warned.end(), zone.string()), 0);
  EXPECT_GT(std::count(warned.begin(), warned.end(), tycho.string()), 0);
  EXPECT_EQ(h.count("beep"), static_cast<int>(warned.size()));
  EXPECT_EQ(h.count("caption:Error reading file: " + tycho.string()), h.count("beep") / 2);
  // The run went on: every other input still gave its stars.
  EXPECT_EQ(h.lines("message:Ready:").size(), 1u);
  EXPECT_LT(records(damaged), records(*plain_database_));
  EXPECT_GT(records(damaged), records(*plain_database_) * 9 / 10);
}

// Where bzip2 is not read, a run that would meet .bz2 inputs is refused
// beforehand; those inputs are the ones it would otherwise skip.
TEST(UnreadableBzip2Inputs, AreTheSelectedInputsOnlyABzip2FileStandsFor) {
  temp_dir catalogue;
  fs::create_directories(catalogue / "ucac4");
  fs::create_directories(catalogue / "tycho2");
  for (const char* name :
       {"z001.bz2", "z002.gz", "z003", "z004.gz", "z004.bz2", "z005", "z005.bz2", "z900.bz2"})
    testing::write_text(catalogue / "ucac4" / name, "x");
  testing::write_text(catalogue / "tycho2" / "tyc2.dat.05.bz2", "x");
  testing::write_text(catalogue / "tycho2" / "unrelated.bz2", "x");

  run_settings settings;
  settings.ucac4 = true;
  settings.ucac4_folder = path_text(catalogue / "ucac4");
  settings.tycho2_folder = path_text(catalogue / "tycho2");
  const auto names = [&settings] {
    std::vector<std::string> found;
    for (const std::string& path : unreadable_bzip2_inputs(settings))
      found.push_back(path_text(native_path(path).filename()));
    return found;
  };
  if (reads_bzip2) {
    settings.tycho2 = true;
    EXPECT_TRUE(names().empty());
    return;
  }
  EXPECT_EQ(names(), (std::vector<std::string>{"z001.bz2", "z900.bz2"}));
  settings.tycho2 = true;
  EXPECT_EQ(names(), (std::vector<std::string>{"tyc2.dat.05.bz2", "z001.bz2", "z900.bz2"}));
}

}  // namespace
}  // namespace star290
