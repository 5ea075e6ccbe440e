// Folders named outside ASCII ("Étoiles José", a CJK name): the program holds
// every path as UTF-8, and the file layer hands the system what it takes, so
// a catalogue, a database and the pass cache in such folders work as in any
// other. On Windows this is where the ANSI code page would lose them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "io/binary_file.h"
#include "io/folder.h"
#include "io/path_text.h"
#include "run/conversion_run.h"
#include "sample/sample_catalogue.h"
#include "stardb/area_format.h"
#include "stardb/database_check.h"
#include "stardb/database_reader.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace star290 {
namespace {

namespace fs = std::filesystem;
using testing::fake_host;
using testing::temp_dir;

std::string utf8(std::u8string_view text) { return {text.begin(), text.end()}; }

// The folder as the system lists it, looked at without the file layer.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry :
       fs::directory_iterator(fs::path(std::u8string(dir.begin(), dir.end())))) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  return names;
}

TEST(PathText, RoundTripsAndJoins) {
  for (const std::string& name : {utf8(u8"Étoiles José"), utf8(u8"星表 カタログ"), utf8(u8"ä/ö")})
    EXPECT_EQ(path_text(native_path(name)), name);
#ifdef _WIN32
  EXPECT_EQ(join_path("C:\\x", "tyc2.dat.00"), "C:\\x\\tyc2.dat.00");
  EXPECT_EQ(join_path("C:\\x/", "z001"), "C:\\x/z001");
  EXPECT_EQ(join_path("C:", "z001"), "C:z001");
  EXPECT_EQ(native_separators("C:\\x/ucac4"), "C:\\x\\ucac4");
  EXPECT_EQ(file_name_of("C:\\x/y\\z450.gz"), "z450.gz");
#else
  EXPECT_EQ(join_path("/x", "tyc2.dat.00"), "/x/tyc2.dat.00");
  EXPECT_EQ(join_path("/x/", "z001"), "/x/z001");
  EXPECT_EQ(native_separators("a\\b/c"), "a\\b/c");
  EXPECT_EQ(file_name_of("/x/y\\z450.gz"), "y\\z450.gz");
#endif
  EXPECT_EQ(join_path("", "z001"), "z001");
  EXPECT_EQ(file_name_of("z001"), "z001");
}

// The sample converted from and into non-ASCII folders, with the pass cache
// in the output folder, gives the bytes of the same run in plain folders;
// the database there is listed, verified and read back.
TEST(NonAsciiFolder, ConvertsVerifiesAndReadsBack) {
  temp_dir dir;
  const std::string root = path_text(dir.path());
  const std::string catalogue = join_path(root, utf8(u8"Étoiles José"));
  const std::string output = join_path(catalogue, utf8(u8"星表 データ"));
  sample::sample_options sample_options;
  sample_options.stars_per_zone = 2;
  sample_options.tycho2_only_stars = 60;
  sample::write_sample_catalogue(catalogue, sample_options);
  // A cache folder left by a run that was killed, to be cleared away.
  const std::string abandoned = join_path(output, ".star290-cache-999999999-abcdef");
  make_folders(abandoned);
  binary_file::create(join_path(abandoned, "stars")).close();

  const auto convert = [&](const std::string& into, bool watch_cache) {
    fake_host h;
    h.settings.tycho2 = true;
    h.settings.tycho2_folder = join_path(catalogue, "tycho2");
    h.settings.ucac4_folder = join_path(catalogue, "ucac4");
    h.settings.sorting = sort_choice::three;  // several passes, so stars are kept for later ones
    bool cache_seen = false;
    if (watch_cache) {
      h.on_events = [&](int) {
        for (const std::string& name : names_in(into)) {
          if (name.starts_with(".star290-cache-") && name != file_name_of(abandoned))
            cache_seen = true;
        }
      };
    }
    run_options options;
    options.output_dir = into;
    options.gather_limit = 16;  // to the cache file early
    EXPECT_EQ(run_conversion(h, options), run_outcome::completed);
    EXPECT_TRUE(h.lines("unreadable:").empty());
    if (watch_cache) {
      EXPECT_TRUE(cache_seen) << "no pass cache folder in " << into;
    }
  };
  convert(output, true);
  const std::string plain = join_path(root, "plain");
  make_folders(plain);
  convert(plain, false);

  const std::vector<std::string> names = names_in(output);
  EXPECT_EQ(names.size(), area_names.size() + 1);  // the area files and result.txt, no cache
  for (const std::string& name : names) EXPECT_FALSE(name.starts_with(".star290-cache")) << name;
  for (const auto& area : area_names) {
    EXPECT_EQ(testing::read_bytes(native_path(area_file_path(output, "tyc", area))),
              testing::read_bytes(native_path(area_file_path(plain, "tyc", area))))
        << area;
  }

  EXPECT_EQ(find_database_abbreviations(output), std::vector<std::string>{"tyc"});
  const database_report report = check_database(output, "tyc");
  EXPECT_TRUE(report.sound());
  EXPECT_EQ(report.summary.files_present, 290);
  EXPECT_GT(report.summary.stars, 0);

  area_file_reader reader;
  std::int64_t records = 0;
  for (const auto& area : area_names) {
    ASSERT_FALSE(reader.open(area_file_path(output, "tyc", area)));
    while (reader.next_record(report.summary.record_bytes) != nullptr) ++records;
  }
  EXPECT_EQ(records, report.summary.stars);
}

}  // namespace
}  // namespace star290
