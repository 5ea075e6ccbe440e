#include <cerrno>
#include <cmath>
#include <cstdio>

#include "io/binary_file.h"
#include "io/input_file.h"
#include "io/io_error.h"
#include "numbers/numbers.h"
#include "run/run_log.h"
#include "run/run_steps.h"

namespace star290 {
namespace {

bool no_room_left(int code) {
#ifdef EDQUOT  // no disk quotas on Windows
  if (code == EDQUOT) return true;
#endif
  return code == ENOSPC || code == EFBIG;
}

// Asks whether to go on without the file of the catalogue that is looked
// for; No ends the program.
void check_presence(host& h, const std::string& folder, const catalogue& description) {
  const std::string& file = description.presence_file;
  const std::string path = input_path(folder, file);
  // The catalogue may be kept compressed: z001.gz, tyc2.dat.00.bz2, ...
  if (regular_file_exists(path) || regular_file_exists(path + ".gz") ||
      regular_file_exists(path + ".bz2"))
    return;
  const std::string question =
      "Can not find " + description.name + " catalogue input file \"" + file + "\", continue ?";
  if (!h.ask_yes_no(question, "Error")) throw program_ended{end_reason::answered_no};
}

}  // namespace

std::string input_path(const std::string& folder, const std::string& file_name) {
#ifdef _WIN32
  return folder + "\\" + file_name;
#else
  return folder + "/" + file_name;
#endif
}

std::string abbreviation_problem(std::string_view abbreviation) {
  std::string what;
  if (abbreviation.find("..") != std::string_view::npos) {
    what = "\"..\"";
  } else {
    for (const char c : abbreviation) {
      const auto u = static_cast<unsigned char>(c);
      if (c == '/' || c == '\\') {
        what = std::string("the path separator \"") + c + "\"";
      } else if (u < 0x20 || u == 0x7f) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", u);
        what = std::string("the control character ") + code;
      }
#ifdef _WIN32
      else if (std::string_view(":*?\"<>|").find(c) != std::string_view::npos) {
        what = std::string("the character \"") + c + "\"";
      }
#endif
      if (!what.empty()) break;
    }
  }
  if (what.empty()) return {};
  return "The abbreviation \"" + std::string(abbreviation) +
         "\" cannot start the area file names: it contains " + what + ".";
}

bool create_area_files(host& h, const run_state& run, const header_bytes& header) {
  for (std::size_t i = 0; i < area_names.size(); ++i) {
    const auto path = run.files.path_of(area_names[i]);
    // Only the first file is looked at: the others are replaced unasked.
    if (i == 0 && regular_file_exists(path) &&
        !h.ask_yes_no("Destination files exist, overwrite ?", "Attention !"))
      throw program_ended{end_reason::answered_no};
    auto file = binary_file::create(path);
    std::size_t written = header.size();
    int no_room = 0;
    try {
      written = file.write(header.data(), header.size());
    } catch (const io_error& error) {
      // No room for the whole header (a full disk, a quota, a size limit):
      // the header write came up short, which has its own box. Any other
      // failure is an I/O error like every other.
      if (!no_room_left(error.code())) throw;
      written = 0;
      no_room = error.code();
    }
    file.close();
    if (written != header.size()) {
      h.area_file_unwritable(path, io_error_text(no_room));
      h.show_message("ERROR !!! Can\"t create file files. Close ORLIMAP", "Error",
                     message_icon::error);
      return false;
    }
  }
  return true;
}

run_outcome set_up_run(host& h, const run_options& options, run_state& run) {
  // Refused before any file is touched, the log included.
  const std::string abbreviation = h.abbreviation();
  if (const auto problem = abbreviation_problem(abbreviation); !problem.empty()) {
    h.show_message(problem, "Error", message_icon::error);
    return run_outcome::abbreviation_refused;
  }

  write_log(options.output_dir, h.local_time(), true, "Started");
  h.set_run_state("Running");
  run.stars_done = 0;
  run.uc4_stars = 0;
  run.sort_step = sort_step(h.sorting());

  const auto epoch = parse_real(h.epoch_text());
  // An extended value beyond the double range (1e400) would be stored as an
  // infinite epoch and carry every star to nowhere: refused like any non-number.
  if (!epoch.ok || !std::isfinite(static_cast<double>(epoch.value))) {
    h.set_epoch_colour(colour::red);
    return run_outcome::epoch_refused;
  }
  run.epoch = static_cast<double>(epoch.value);
  h.set_epoch_colour(colour::window);

  run.max_magnitude = static_cast<double>(static_cast<long double>(h.spinner_position()) / 10.0L);

  for (const run_catalogue& listed : options.catalogues)
    if (listed.selected(h)) check_presence(h, listed.folder(h), listed.description);

  run.files = area_file_set{options.output_dir, abbreviation + "_"};
  run.record = h.short_records() ? record_type::short_record : record_type::standard_record;
  const header_bytes header = build_header(h.tycho2_selected(), h.ucac4_selected(),
                                           h.magnitude_edit_text(), h.epoch_text(), run.record);
  if (!create_area_files(h, run, header)) return run_outcome::header_write_failed;
  return run_outcome::completed;
}

}  // namespace star290
