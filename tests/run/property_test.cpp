// Whole runs with random settings over randomly damaged catalogues. Every
// run either ends with a named error and whole records in every area file,
// or ends "Ready." with a database the checker accepts, holding the number
// of stars the log reports.
//
// PROPERTY_RUNS (default 30) and PROPERTY_SEED (default 290) choose the runs;
// `make property PROPERTY_RUNS=2000` runs more by hand. A failing run names
// its seed and number; PROPERTY_FROM=number starts there, to repeat it alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "io/io_error.h"
#include "io/path_text.h"
#include "numbers/numbers.h"
#include "run/conversion_run.h"
#include "run/run_steps.h"
#include "stardb/area_format.h"
#include "stardb/database_check.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"
#include "ucac4/ucac4_catalogue.h"
#include "ucac4/zone_records.h"

namespace star290 {
namespace {

namespace fs = std::filesystem;
using testing::fake_host;
using testing::temp_dir;

// An unset or empty variable gives the fallback. Text that does not start with a number gives 0,
// as strtoull does.
std::uint64_t env_number(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// One object is one run, used once. All its random choices come from a single generator in a fixed
// order, so a seed repeats the run; adding or moving a draw changes every later choice for the
// same seed. Another standard library may also draw differently, as the distributions are not
// fixed by the standard.
class property_run {
 public:
  explicit property_run(std::uint64_t seed) : random_(seed) {}

  // How the run ended: "completed", "refused" or the error's text.
  std::string operator()() {
    fs::create_directories(catalogue_ / "ucac4");
    fs::create_directories(catalogue_ / "tycho2");
    // Settings come before the files because the catalogue switches decide below which files are
    // written.
    choose_settings();
    // A catalogue that is switched off still gets files in 3 of 10 runs, so their presence alone
    // must not disturb the result.
    if (host_.settings.ucac4 || chance(0.3)) write_zones();
    if (host_.settings.tycho2 || chance(0.3)) write_tycho_files();
    host_.answers = {true, true, true};
    run_options options;
    options.output_dir = path_text(out_.path());
    options.strategy = chance(0.5) ? read_strategy::cached : read_strategy::reread;
    options.gather_limit = pick<std::size_t>({1, 7, 1000, std::size_t{1} << 19});

    try {
      const run_outcome outcome = run_conversion(host_, options);
      if (outcome == run_outcome::completed) {
        check_completed();
        return "completed";
      }
      EXPECT_EQ(outcome, run_outcome::epoch_refused) << settings_;
      // A refused epoch must end the run before the first area file is created.
      EXPECT_FALSE(fs::exists(out_ / (host_.settings.abbreviation + "_0101.290"))) << settings_;
      return "refused";
    } catch (const io_error& error) {
      // The named errors an input can cause.
      const std::string text = error.what();
      EXPECT_TRUE(text == "Stream read error" || text == "Damaged compressed file")
          << text << settings_;
      // After an error the database may be incomplete, so the full checker is not used; what was
      // written must still consist of whole records.
      check_whole_records();
      return text;
    }
  }

  const std::string& settings() const { return settings_; }

 private:
  bool chance(double p) { return std::bernoulli_distribution(p)(random_); }
  // Both ends are included and low must not exceed high, so callers taking an index from a
  // container first make sure it is not empty.
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  template <typename T>
  T pick(std::initializer_list<T> items) {
    return *(items.begin() + between(0, static_cast<int>(items.size()) - 1));
  }

  void choose_settings() {
    host_.settings.tycho2 = chance(0.6);
    host_.settings.ucac4 = chance(0.6);
    // The folder is given with and without a closing slash, since a user may type either.
    host_.settings.tycho2_folder = (catalogue_ / "tycho2").string() + pick<const char*>({"", "/"});
    host_.settings.ucac4_folder = (catalogue_ / "ucac4").string();
    // Epoch texts as typed into the window or given to --epoch: accepted
    // forms, extreme values, and a few refused ones.
    host_.settings.epoch_text =
        pick<const char*>({"2017",   " 2017",   "+2017.5", "1991.25", "2000.", ".5e4",  "-1e3",
                           "1e5",    "2.017E3", ".",       "0",       "-0",    "1e300", "-1.7e308",
                           "4e-320", "2017 ",   "2017,5",  "",        "1e400", "nan",   "inf"});
    host_.settings.spinner_position = between(20, 234);
    // The window's magnitude text may differ from the spinner; the command
    // line writes the spinner position.
    host_.settings.magnitude_text =
        chance(0.5) ? int_text(host_.settings.spinner_position)
                    : pick<const char*>({"300", "abc", "", "-5", "1e2", " 180", "9e99"});
    // The abbreviation starts each area file's name, so these cover a blank, a two-byte UTF-8
    // letter, a hyphen and underscores.
    host_.settings.abbreviation =
        pick<const char*>({"tyc", "uc4", "a", "x y", "\xC3\xA9", "A_b-c", "long_name_"});
    host_.settings.short_records = chance(0.5);
    host_.settings.sorting =
        pick({sort_choice::tenth, sort_choice::one, sort_choice::three, sort_choice::none});
    // This text is added to the failure messages. The epoch and magnitude texts are quoted so that
    // blanks such as those in " 2017" stay visible.
    settings_ = "\n  tycho2 " + std::to_string(host_.settings.tycho2) + " ucac4 " +
                std::to_string(host_.settings.ucac4) + " epoch \"" + host_.settings.epoch_text +
                "\" spinner " + std::to_string(host_.settings.spinner_position) + " magedit \"" +
                host_.settings.magnitude_text + "\" sort " +
                std::to_string(static_cast<int>(host_.settings.sorting)) + " short " +
                std::to_string(host_.settings.short_records);
  }

  // Zone records: valid ones with random fields, damaged at random.
  std::vector<std::uint8_t> zone_bytes() {
    std::vector<std::uint8_t> bytes;
    // Zero records is allowed and gives an empty zone file.
    const int records = between(0, 60);
    for (int i = 0; i < records; ++i) {
      testing::zone_record r = testing::record_of_mag10(between(-30, 260));
      r.ra = between(-10, 1296000000);
      r.spd = between(-10, 648000010);
      if (chance(0.2)) r.magm = static_cast<std::int16_t>(between(-32768, 32767));
      if (chance(0.2)) r.maga = static_cast<std::int16_t>(between(-32768, 32767));
      r.pmrac =
          static_cast<std::int16_t>(chance(0.2) ? between(-32768, 32767) : between(-500, 500));
      r.pmdc = static_cast<std::int16_t>(chance(0.2) ? between(-32768, 32767) : between(-500, 500));
      r.icf = chance(0.1) ? between(0, 2000000000) : 0;
      const auto encoded = testing::encode_zone_record(r);
      bytes.insert(bytes.end(), encoded.begin(), encoded.end());
    }
    // The size before any repeat is kept, so the test for 156 below means at least two original
    // records of 78 bytes.
    const std::size_t size = bytes.size();
    if (size >= 78 && chance(0.3)) {  // a record repeated
      const std::size_t at =
          static_cast<std::size_t>(between(0, static_cast<int>(size / 78) - 1)) * 78;
      // The record is copied out first, because a vector must not be given a range of itself to
      // insert. With three records, at is 0, 78 or 156.
      std::vector<std::uint8_t> copy(bytes.begin() + static_cast<long>(at),
                                     bytes.begin() + static_cast<long>(at + 78));
      bytes.insert(bytes.end(), copy.begin(), copy.end());
    }
    if (size >= 156 && chance(0.3)) {  // records shuffled
      // Splitting into rows of 78 loses nothing here, as so far only whole records were added.
      // That is why the cut to any length comes last.
      std::vector<std::vector<std::uint8_t>> rows;
      for (std::size_t at = 0; at + 78 <= bytes.size(); at += 78)
        rows.emplace_back(bytes.begin() + static_cast<long>(at),
                          bytes.begin() + static_cast<long>(at + 78));
      std::shuffle(rows.begin(), rows.end(), random_);
      bytes.clear();
      for (const auto& row : rows) bytes.insert(bytes.end(), row.begin(), row.end());
    }
    if (!bytes.empty() && chance(0.4)) {  // bits flipped
      for (int flips = between(1, 20); flips > 0; --flips)
        bytes[static_cast<std::size_t>(between(0, static_cast<int>(bytes.size()) - 1))] ^=
            static_cast<std::uint8_t>(1u << between(0, 7));
    }
    if (chance(0.3))
      bytes.resize(static_cast<std::size_t>(between(0, static_cast<int>(bytes.size()))));  // cut
    return bytes;
  }

  void write_zones() {
    const std::vector<std::string>& zones = ucac4_catalogue().inputs;
    const int last = static_cast<int>(zones.size()) - 1;
    // The first two zones are tried in each run with this catalogue, plus two drawn from the rest.
    // If those two are the same zone, the later file replaces the earlier; a skipped one is simply
    // missing.
    for (const int place : {0, 1, between(2, last), between(2, last)}) {
      if (chance(0.2)) continue;
      testing::write_bytes(catalogue_ / "ucac4" / zones[static_cast<std::size_t>(place)],
                           zone_bytes());
    }
  }

  std::string tycho_text() {
    static const std::string head =
        testing::read_text(testing::test_data_dir() / "tyc2.dat.00.head");
    std::vector<std::string> lines;
    // When no line feed is left, end is npos: substr takes the rest and at moves to the size,
    // which ends the loop. "ab\ncd" gives "ab" and then "cd".
    for (std::size_t at = 0; at < head.size();) {
      const std::size_t end = head.find('\n', at);
      lines.push_back(head.substr(at, end - at));
      at = end == std::string::npos ? head.size() : end + 1;
    }
    // The draw below uses the indexes 0 to 10, so its upper bound must follow any change to the
    // length of this list.
    const char* wild[] = {"9999999", "-",      "+",    "1e9", "nan",  "  ",
                          "|",       "99.999", "-0.0", "x",   "1E400"};
    std::string text;
    const char* end = pick<const char*>({"\n", "\r\n", "\r"});
    for (std::string line : lines) {
      // An empty line has no position to draw for the wild numbers.
      if (line.empty()) continue;
      for (int n = chance(0.5) ? between(1, 4) : 0; n > 0; --n) {  // wild numbers
        const std::string w = wild[between(0, 10)];
        const std::size_t at =
            static_cast<std::size_t>(between(0, static_cast<int>(line.size()) - 1));
        // Text is overwritten in place, so the columns before and after it keep their positions.
        // Only near the end does the line grow: "9999999" at position 18 of a 20-character line
        // replaces 2 characters and makes it 25 long.
        line.replace(at, std::min(w.size(), line.size() - at), w);
      }
      if (chance(0.1))
        line.resize(static_cast<std::size_t>(between(0, static_cast<int>(line.size()))));
      if (chance(0.05)) text += end;  // an empty line
      text += line;
      text += chance(0.05) ? pick<const char*>({"\n", "\r\n", "\r"}) : end;
    }
    if (chance(0.3) && !text.empty()) text.pop_back();  // no end after the last line
    return text;
  }

  void write_tycho_files() {
    for (const char* name : {"tyc2.dat.00", "tyc2.dat.07", "suppl_1.dat"}) {
      if (chance(0.2)) continue;
      testing::write_text(catalogue_ / "tycho2" / name, tycho_text());
    }
  }

  std::size_t record_size() const { return host_.settings.short_records ? 7 : 11; }

  // The size less the header must be a multiple of 7 or 11 bytes. A file with a header alone
  // passes, and areas without a file are skipped.
  void check_whole_records() {
    for (const auto& name : area_names) {
      const fs::path path = out_ / (host_.settings.abbreviation + "_" + name);
      if (!fs::exists(path)) continue;
      const std::uintmax_t size = fs::file_size(path);
      EXPECT_TRUE(size >= header_size && (size - header_size) % record_size() == 0)
          << path << " holds " << size << " bytes" << settings_;
    }
  }

  void check_completed() {
    const std::string log = testing::read_text(out_ / "result.txt");
    const std::string ready = "Ready.   Stars done:";
    const std::size_t at = log.rfind(ready);
    ASSERT_NE(at, std::string::npos) << settings_;
    // The number after the last "Ready." line is read; atoll skips blanks before it and stops at
    // the first character that is not a digit.
    const long long logged = std::atoll(log.c_str() + at + ready.size());
    check_options options;
    options.sort_step = sort_step(host_.settings.sorting);
    // The limit comes from the spinner, not from the magnitude text, which may be "abc" in these
    // runs. A spinner of 123 gives 12.3.
    options.max_magnitude =
        static_cast<double>(static_cast<long double>(host_.settings.spinner_position) / 10.0L);
    options.problems_per_file = 3;
    const database_report report =
        check_database(out_.path(), host_.settings.abbreviation, options);
    // Two separate counts must agree: the stars the checker finds in the files and the number the
    // run logged.
    EXPECT_EQ(report.summary.stars, logged) << settings_;
    EXPECT_TRUE(report.sound()) << report.problem_count << " problems, the first: "
                                << (report.problems.empty()
                                        ? std::string()
                                        : report.problems[0].file + " " + report.problems[0].text)
                                << settings_;
  }

  std::mt19937_64 random_;
  temp_dir catalogue_;
  temp_dir out_;
  fake_host host_;
  std::string settings_;
};

TEST(Property, RandomRunsOverDamagedCataloguesEndSound) {
  const std::uint64_t seed = env_number("PROPERTY_SEED", 290);
  const std::uint64_t runs = env_number("PROPERTY_RUNS", 30);
  std::map<std::string, int> endings;
  // PROPERTY_RUNS is the bound on the run number, not a count from PROPERTY_FROM. To repeat run 12
  // alone, set PROPERTY_FROM to 12 and PROPERTY_RUNS to 13; run 40 needs a bound above the default
  // 30.
  for (std::uint64_t n = env_number("PROPERTY_FROM", 0); n < runs; ++n) {
    SCOPED_TRACE("PROPERTY_SEED=" + std::to_string(seed) + " run " + std::to_string(n));
    // The factor keeps the runs of neighbouring seeds apart for the first 1000003 numbers. Seed
    // 290 with run 5 gives 290000875.
    property_run run(seed * 1000003 + n);
    ++endings[run()];
    // Stopping at the first failing run leaves its seed and number as the last thing reported.
    if (::testing::Test::HasFailure()) break;
  }
  std::string summary;
  for (const auto& [ending, count] : endings)
    summary += " " + ending + ": " + std::to_string(count);
  std::printf("%llu runs from PROPERTY_SEED=%llu;%s\n", static_cast<unsigned long long>(runs),
              static_cast<unsigned long long>(seed), summary.c_str());
}

}  // namespace
}  // namespace star290
