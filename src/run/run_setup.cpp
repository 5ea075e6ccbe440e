#include <cmath>
#include <cstdio>

#include "io/binary_file.h"
#include "io/compressed_input.h"
#include "io/folder.h"
#include "io/input_file.h"
#include "io/io_error.h"
#include "numbers/numbers.h"
#include "run/catalogue_list.h"
#include "run/run_log.h"
#include "run/run_steps.h"

namespace star290 {
namespace {

// Asks whether to go on without the file of the catalogue that is looked
// for; No ends the program.
void check_presence(host& h, const run_catalogue& listed, const std::string& folder) {
  const std::string& file = listed.description.presence_file;
  const std::string path = input_path(folder, file);
  // The catalogue may be kept compressed: z001.gz, tyc2.dat.00.bz2, ...
  if (regular_file_exists(path) || regular_file_exists(path + ".gz") ||
      regular_file_exists(path + ".bz2"))
    return;
  const std::string text = "Can not find " + listed.description.name + " catalogue input file \"" +
                           file + "\", continue ?";
  question asked;
  asked.kind = question_kind::first_file_missing;
  asked.catalogue = listed.id;
  asked.file = file;
  asked.folder = folder;
  asked.text = text;
  asked.caption = "Error";
  if (!h.answer(asked)) throw program_ended{end_reason::answered_no};
}

// How many of the 290 area file names something already holds.
int taken_area_names(const area_file_set& files) {
  int taken = 0;
  for (const auto& name : area_names) {
    const path_kind kind = kind_of(files.path_of(name));
    if (kind == path_kind::file || kind == path_kind::folder) ++taken;
  }
  return taken;
}

// Asks whether to replace the database whose first area file exists; No
// ends the program.
void ask_overwrite(host& h, const area_file_set& files) {
  const std::string first = files.file_name(area_names[0]);
  question asked;
  asked.kind = question_kind::area_files_exist;
  asked.file = first;
  asked.folder = files.dir;
  asked.file_prefix = files.file_prefix;
  asked.area_files_existing = taken_area_names(files);
  asked.text = "Destination files exist, overwrite ?";
  asked.caption = "Attention !";
  if (!h.answer(asked)) throw program_ended{end_reason::answered_no};
}

// A file the run created that did not get its whole header is no area file
// for the planetarium to read: it goes. (An existing file the run could not
// create anew is never taken away.)
void remove_headless(binary_file& file, const std::string& path) {
  file = binary_file();  // closed first: Windows keeps an open file
  remove_regular_file(path);
}

}  // namespace

std::string input_path(const std::string& folder, const std::string& file_name) {
  return typed_folder_path(folder, file_name);
}

std::string abbreviation_problem(std::string_view abbreviation) {
  // Dots are ordinary here: a name that goes on with "_0101.290" never
  // names a folder, "." or ".." least of all.
  std::string what;
  for (const char c : abbreviation) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\') {
      what = std::string("the path separator \"") + c + "\"";
    } else if (u < 0x20 || u == 0x7f) {
      char code[8];
      std::snprintf(code, sizeof code, "0x%02X", u);
      what = std::string("the control character ") + code;
    } else if (reserved_in_file_names(c)) {
      what = std::string("the character \"") + c + "\"";
    }
    if (!what.empty()) break;
  }
  if (what.empty()) return {};
  return "The abbreviation \"" + std::string(abbreviation) +
         "\" cannot start the area file names: it contains " + what + ".";
}

std::vector<std::string> unreadable_bzip2_inputs(const run_settings& settings) {
  std::vector<std::string> unreadable;
  if (reads_bzip2) return unreadable;
  for (const run_catalogue& listed : standard_catalogues()) {
    if (!listed.selected(settings)) continue;
    for (const std::string& name : listed.description.inputs) {
      if (auto bzip2 = unread_bzip2_form(input_path(listed.folder(settings), name)))
        unreadable.push_back(*bzip2);
    }
  }
  return unreadable;
}

bool create_area_files(host& h, const run_state& run, const header_bytes& header) {
  for (std::size_t i = 0; i < area_names.size(); ++i) {
    const auto path = run.files.path_of(area_names[i]);
    // Only the first file is looked at: the others are replaced unasked.
    if (i == 0 && regular_file_exists(path)) ask_overwrite(h, run.files);
    binary_file file = binary_file::create(path);
    std::size_t written = header.size();
    int no_room = 0;
    try {
      try {
        written = file.write(header.data(), header.size());
      } catch (const io_error& error) {
        // No room for the whole header (a full disk, a quota, a size limit):
        // the header write came up short, which has its own box. Any other
        // failure is an I/O error like every other.
        if (!leaves_no_room(error.code())) throw;
        written = 0;
        no_room = error.code();
      }
      file.close();
    } catch (const io_error&) {
      remove_headless(file, path);
      throw;
    }
    if (written != header.size()) {
      remove_headless(file, path);
      const std::string reason = io_error_text(no_room);
      run_message box;
      box.kind = message_kind::header_write_failed;
      box.path = path;
      box.code = no_room;
      box.reason = reason;
      box.text = "ERROR !!! Can\"t create file files. Close ORLIMAP";
      box.caption = "Error";
      box.icon = message_icon::error;
      h.on_message(box);
      return false;
    }
  }
  return true;
}

run_outcome set_up_run(host& h, const run_options& options, run_state& run) {
  const run_settings& settings = run.settings;
  // Refused before any file is touched, the log included.
  if (const auto problem = abbreviation_problem(settings.abbreviation); !problem.empty()) {
    run_message box;
    box.kind = message_kind::abbreviation_refused;
    box.text = problem;
    box.caption = "Error";
    box.icon = message_icon::error;
    h.on_message(box);
    return run_outcome::abbreviation_refused;
  }

  write_log(options.output_dir, h.local_time(), true, "Started");
  h.on_log_written({log_line_kind::started, "Started"});
  h.on_run_begun({"Running"});
  run.stars_done = 0;
  run.uc4_stars = 0;
  run.sort_step = sort_step(settings.sorting);

  const auto epoch = parse_real(settings.epoch_text);
  // An extended value beyond the double range (1e400) would be stored as an
  // infinite epoch and carry every star to nowhere: refused like any non-number.
  if (!epoch.ok || !std::isfinite(static_cast<double>(epoch.value))) {
    h.on_epoch_checked({false, colour::red});
    return run_outcome::epoch_refused;
  }
  run.epoch = static_cast<double>(epoch.value);
  h.on_epoch_checked({true, colour::window});

  run.max_magnitude =
      static_cast<double>(static_cast<long double>(settings.spinner_position) / 10.0L);

  for (const run_catalogue& listed : options.catalogues)
    if (listed.selected(settings)) check_presence(h, listed, listed.folder(settings));

  run.files = area_file_set{options.output_dir, settings.abbreviation + "_"};
  run.record = settings.short_records ? record_type::short_record : record_type::standard_record;
  const header_bytes header = build_header(settings.tycho2, settings.ucac4, settings.magnitude_text,
                                           settings.epoch_text, run.record);
  if (!create_area_files(h, run, header)) return run_outcome::header_write_failed;
  return run_outcome::completed;
}

}  // namespace star290
