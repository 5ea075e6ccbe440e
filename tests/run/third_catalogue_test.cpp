// A catalogue the run was not written for: a made-up format of star lists,
// described in this test alone and listed beside Tycho-2, converted by a
// whole run as the built-in catalogues are.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "io/input_file.h"
#include "io/path_text.h"
#include "numbers/magnitude_window.h"
#include "run/conversion_run.h"
#include "stardb/area_format.h"
#include "stardb/partition.h"
#include "support/fake_host.h"
#include "support/temp_dir.h"

namespace star290 {
namespace {

namespace fs = std::filesystem;
using testing::fake_host;
using testing::read_bytes;
using testing::temp_dir;
using testing::write_text;

// A star list: a line per star, "<identifier> <ra degrees> <dec degrees>
// <magnitude>", and "T" after it for a star Tycho-2 holds too.
class star_list_reader final : public input_decoder {
 public:
  read_problem decode(std::size_t, const std::string& path, record_type type,
                      star_sink& sink) override {
    std::string text;
    if (read_problem problem = read_whole_file(path, text)) return problem;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream fields(line);
      std::int32_t id = 0;
      double ra_degrees = 0.0, dec_degrees = 0.0, magnitude = 0.0;
      std::string mark;
      if (!(fields >> id >> ra_degrees >> dec_degrees >> magnitude)) continue;
      fields >> mark;
      const auto mag10 = static_cast<std::int32_t>(std::lround(magnitude * 10));
      if (!magnitude_writable(mag10) || !sink.wants(mag10)) continue;
      const double ra = ra_degrees * std::numbers::pi / 180;
      const double dec = dec_degrees * std::numbers::pi / 180;
      const auto tag =
          static_cast<std::uint16_t>(area_index(ra, dec) | (mark == "T" ? label_bit : 0));
      if (!sink.take({mag10, tag, make_record(type, id, normalize_angle(ra), dec, mag10)})) break;
    }
    return std::nullopt;
  }
};

const catalogue& star_lists() {
  static const catalogue lists{
      .name = "Star list",
      .inputs = {"north.txt", "south.txt"},
      .presence_file = "north.txt",
      .decoder_at = [](double) -> std::unique_ptr<input_decoder> {
        return std::make_unique<star_list_reader>();
      },
      .labelled_stars_yield_to = "Tycho-2",
      .bytes_per_star = 0,
      .cost_per_byte = 1.0,
  };
  return lists;
}

class ThirdCatalogue : public ::testing::Test {
 protected:
  ThirdCatalogue() {
    write_text(lists / "north.txt", "17 105.0 -60.0 12.4\n18 10.0 30.0 3.0 T\n19 10.0 30.0 30.0\n");
    write_text(lists / "south.txt", "20 105.0 -60.0 5.5\n");
    set_up_host(false);
  }

  // Standard records, sorted by whole magnitudes, UCAC4 not selected.
  void set_up_host(bool tycho2) {
    h = fake_host{};
    h.settings.ucac4 = false;
    h.settings.tycho2 = tycho2;
    h.settings.short_records = false;
    h.settings.sorting = sort_choice::one;
  }

  // The run's catalogues: Tycho-2 (with no files of its own), then the star
  // lists, named in the events by the id no other listed catalogue has.
  run_outcome convert(read_strategy strategy, const fs::path& out) {
    const run_catalogue listed[] = {
        standard_catalogues()[0],
        {star_lists(), catalogue_id::ucac4, [this](const run_settings&) { return lists_selected; },
         [this](const run_settings&) -> const std::string& { return lists_folder; },
         sweep_form::files},
    };
    run_options options{path_text(out), strategy};
    options.catalogues = listed;
    return run_conversion(h, options);
  }

  // The records of an area file, after its header.
  static std::vector<std::uint8_t> records_of(const fs::path& file) {
    const std::vector<std::uint8_t> all = read_bytes(file);
    return {all.begin() + static_cast<std::ptrdiff_t>(header_size), all.end()};
  }

  temp_dir lists;
  const std::string lists_folder = path_text(lists.path());
  bool lists_selected = true;
  fake_host h;
};

TEST_F(ThirdCatalogue, AWholeRunConvertsItAsReReadingDoes) {
  for (const bool tycho2 : {false, true}) {
    SCOPED_TRACE(tycho2 ? "Tycho-2 selected" : "Tycho-2 not selected");
    std::vector<std::vector<std::uint8_t>> files[2];
    std::vector<std::string> traces[2];
    for (const read_strategy strategy : {read_strategy::cached, read_strategy::reread}) {
      const int at = strategy == read_strategy::cached ? 0 : 1;
      temp_dir out;
      set_up_host(tycho2);
      h.answers = {true};  // Tycho-2 has no files here
      ASSERT_EQ(convert(strategy, out.path()), run_outcome::completed);
      for (const std::string& area : area_names)
        files[at].push_back(read_bytes(out / ("tyc_" + area)));
      traces[at] = h.trace;
      for (std::string& line : traces[at])
        if (const auto folder = line.find(out.path().string()); folder != std::string::npos)
          line.erase(folder, out.path().string().size());

      // Its stars in their areas, brightest first: 20 (5.5) before 17 (12.4).
      EXPECT_EQ(
          records_of(out / "tyc_0404.290"),
          (std::vector<std::uint8_t>{0x14, 0, 0, 0, 0xAA, 0xAA, 0x4A, 0xAB, 0xAA, 0xAA, 55,
                                     0x11, 0, 0, 0, 0xAA, 0xAA, 0x4A, 0xAB, 0xAA, 0xAA, 124}));
      // The star Tycho-2 holds too yields to it while it is selected.
      EXPECT_EQ(records_of(out / "tyc_1201.290").size(), tycho2 ? 0u : 11u);
      EXPECT_EQ(h.lines("message:"),
                std::vector<std::string>{std::string("Ready:Ready.   Stars done:") +
                                         (tycho2 ? "2" : "3")});
      // Its sweep is shown as Tycho-2's is, after each file.
      EXPECT_EQ(h.count(std::string("caption:Now doing magnitude: 5.0 to 6.0   File: south.txt"
                                    "    Stars done: ") +
                        (tycho2 ? "1" : "2") + "   UC4_stars: 0"),
                1);
    }
    EXPECT_EQ(files[0], files[1]);
    EXPECT_EQ(traces[0], traces[1]);
  }
}

TEST_F(ThirdCatalogue, ItsMissingFileIsAskedAboutByItsName) {
  fs::remove(lists / "north.txt");
  h.answers = {false};
  temp_dir out;
  EXPECT_THROW(convert(read_strategy::cached, out.path()), program_ended);
  EXPECT_EQ(h.lines("ask:"),
            std::vector<std::string>{
                "Error:Can not find Star list catalogue input file \"north.txt\", continue ?"});
}

}  // namespace
}  // namespace star290
