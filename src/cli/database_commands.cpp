/*
 * Sets up the subcommands that read a star database and runs the one given. The constructor binds
 * the options to the single flags_ object, which is filled while the command line is parsed, so
 * run has a meaning only after that. Each command first settles which database in the folder is
 * meant. Dump and map then walk its area files through a callback per record, while verify leaves
 * the reading to check_database and adds what the log of the writing run tells. Usage errors come
 * back as codes; an io_error that a command does not handle itself ends in run, which turns it
 * into a message and an exit code.
 */
#include "cli/database_commands.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>

#include "cli/console.h"
#ifdef STAR290_WITH_MAP
#include "sky_map/sky_map.h"
#endif
#include "cli/terminal_text.h"
#include "cli/verify_report.h"
#include "io/folder.h"
#include "io/input_file.h"
#include "io/io_error.h"
#include "numbers/pass_plan.h"
#include "stardb/area_format.h"
#include "stardb/database_check.h"
#include "stardb/database_reader.h"

namespace star290::cli {
namespace {

namespace fs = std::filesystem;

// The footers in the constructor repeat these numbers as text, so a change here needs one there.
constexpr int exit_ok = 0;
constexpr int exit_io_error = 1;
constexpr int exit_usage = 2;

// Returns the code as well as printing, so a caller can report and leave in one statement.
int usage_error(const std::string& message) {
  console::print(stderr, "star290: %s\n", message.c_str());
  return exit_usage;
}

// The abbreviation of the database in dir: the one given (a trailing "_"
// may be part of it or not), else the only one there.
int find_abbreviation(const database_commands::flags& f, std::string& abbreviation) {
  // A folder that cannot be looked at is not said to be missing: listing it
  // tells why.
  const path_kind kind = kind_of(f.dir);
  if (kind == path_kind::nothing || kind == path_kind::file)
    return usage_error("no folder " + f.dir);
  const std::vector<std::string> found = find_database_abbreviations(f.dir);
  const auto has = [&](const std::string& a) {
    return std::find(found.begin(), found.end(), a) != found.end();
  };
  if (!f.abbreviation.empty()) {
    abbreviation = f.abbreviation;
    // An exact match wins, so an abbreviation that really ends in "_" is kept. Otherwise "tyc_"
    // becomes "tyc" if that one is in the folder. A name found neither way stays as typed and
    // still gives exit_ok, so success here does not prove that such files exist.
    if (!has(abbreviation) && abbreviation.ends_with('_') &&
        has(abbreviation.substr(0, abbreviation.size() - 1)))
      abbreviation.pop_back();
    return exit_ok;
  }
  if (found.empty()) return usage_error("no star database (ABB_0101.290 ...) in " + f.dir);
  if (found.size() > 1) {
    std::string names;
    for (const std::string& a : found) names += (names.empty() ? "" : ", ") + a;
    return usage_error("several star databases in " + f.dir + " (" + names +
                       "): choose one with --abbreviation");
  }
  abbreviation = found.front();
  return exit_ok;
}

// Calls visit(area index, record) for every record of the areas chosen, each
// file read with the record size its own header names. Files that cannot be
// read are skipped with a warning; returns how many there were.
int for_each_star(const std::string& dir, const std::string& abbreviation, int only_area,
                  const std::function<void(std::size_t, const decoded_record&)>& visit) {
  int skipped = 0;
  area_file_reader reader;
  for (std::size_t i = 0; i < area_names.size(); ++i) {
    // A negative only_area means every area; the test for it comes before the cast, which would
    // turn -1 into a huge index.
    if (only_area >= 0 && static_cast<std::size_t>(only_area) != i) continue;
    const std::string path = area_file_path(dir, abbreviation, area_names[i]);
    // Null means the file can be used. It may point into error_text, which is therefore declared
    // out here to live until the warning is printed.
    const char* why = nullptr;
    std::string error_text;
    if (const read_problem problem = reader.open(path)) {
      error_text = problem->reason;
      why = error_text.c_str();
    } else if (reader.header_length() < header_size) {
      // Tested before the record size is looked up, since a short header may not reach that byte.
      why = "its header is cut short";
    } else if (const auto size = reader.header()[record_size_offset]; size != 7 && size != 11) {
      why = "its header names no record size";
    }
    if (why != nullptr) {
      console::print(stderr, "star290: warning: skipping %s: %s\n", path.c_str(), why);
      ++skipped;
      continue;
    }
    const std::size_t size = reader.header()[record_size_offset];
    // The cast relies on the test above: only 7 and 11 get this far, and the same number is the
    // step next_record takes through the file.
    const auto type = static_cast<record_type>(size);
    // A null pointer ends the file. The count of skipped files covers only those refused before
    // their first record.
    while (const std::uint8_t* record = reader.next_record(size))
      visit(i, decode_record(type, record));
  }
  return skipped;
}

// The sign of the id tells the catalogue: positive is UCAC4, negative Tycho-2, and zero is written
// as "0". UCAC4 parts are padded, so zone 7 and star 42 give "UCAC4 007-000042"; the Tycho-2 parts
// are not.
std::string identifier_text(const decoded_record& r) {
  if (r.id > 0) {
    const ucac4_id_parts p = split_ucac4_id(r.id);
    char text[32];
    std::snprintf(text, sizeof text, "UCAC4 %03d-%06d", p.zone, p.star_number);
    return text;
  }
  if (r.id < 0) {
    const tycho2_id_parts p = split_tycho2_id(r.id);
    return "TYC " + std::to_string(p.tyc1) + "-" + std::to_string(p.tyc2) + "-" +
           std::to_string(p.tyc3);
  }
  return "0";
}

double degrees(double radians) { return radians * 180.0 / std::numbers::pi; }

// Why the run that wrote the database in dir did not finish, from its log
// result.txt; empty when it finished or when there is no log to tell. A log
// that is there but cannot be read throws io_error: it may tell the run
// stopped early.
std::string unfinished_run(const std::string& dir) {
  std::string text;
  if (const read_problem problem = read_whole_file(join_path(dir, "result.txt"), text)) {
    // A missing log is no evidence against the database, so it counts as nothing to report.
    if (problem->code == ENOENT) return {};
    throw io_error(problem->code, problem->reason, problem->path, file_action::reading);
  }
  std::string last_pass;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    // A last line without a line break still counts: it ends with the text, and the step past it
    // ends the loop.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // Keeps the "\r" of a Windows line end out of the pass quoted in the message.
    if (line.ends_with('\r')) line.pop_back();
    // One such line anywhere in the log is enough, whatever comes before or after it.
    if (line.find(", Ready.") != std::string::npos) return {};
    // Each match replaces the one before, so the last pass remains, without whatever stood before
    // "Up_to_mag " on its line.
    if (const std::size_t pass = line.find("Up_to_mag "); pass != std::string::npos)
      last_pass = line.substr(pass);
    at = end + 1;
  }
  return "result.txt has no \"Ready.\" line, so the run that wrote it stopped early; " +
         (last_pass.empty() ? std::string("it logged no finished pass")
                            : "the last pass it logged: \"" + last_pass + "\"");
}

int run_verify(const database_commands::flags& f) {
  std::string abbreviation;
  if (const int code = find_abbreviation(f, abbreviation); code != exit_ok) return code;
  check_options options;
  // 0 lifts the limit, as --all-problems promises.
  options.problems_per_file = f.all_problems ? 0 : 20;
  if (!f.sort.empty()) options.sort_step = sort_step(sort_choice_of(f.sort));
  const database_report report = check_database(f.dir, abbreviation, options);
  // Read before anything is printed: if the log cannot be read, this throws and run returns the
  // I/O error code without a report.
  const std::string unfinished = unfinished_run(f.dir);
  print_database_report(stdout, report, f.dir, f.per_file, unfinished);
  // Incomplete outranks unsound: a database with problems from an unfinished run gives 6, not 5.
  if (!unfinished.empty()) return exit_incomplete;
  return report.sound() ? exit_ok : exit_unsound;
}

int run_dump(const database_commands::flags& f) {
  std::string abbreviation;
  if (const int code = find_abbreviation(f, abbreviation); code != exit_ok) return code;
  int only_area = -1;
  if (!f.area.empty()) {
    area_cell cell;
    // Serves only to reject a bad name; the cell itself is not used, as the index comes from the
    // search below.
    if (!decode_area_name(f.area, cell))
      return usage_error("no area " + f.area + " (areas are 0101 to 1801, such as 0808)");
    for (std::size_t i = 0; i < area_names.size(); ++i) {
      // Cutting to four characters lets "0808" and "0808.290" choose the same area.
      if (area_names[i].starts_with(f.area.substr(0, 4))) only_area = static_cast<int>(i);
    }
  }
  const bool json = f.format == "json";
  // Written before any file is opened, so a database without a single readable star still yields a
  // CSV heading or an empty JSON array.
  console::print(stdout, json ? "[" : "area,ra_deg,dec_deg,mag,id\n");
  // JSON allows no comma after the last element, and which row is last is not known in advance, so
  // each row but the first puts the comma before itself.
  bool first = true;
  const int skipped =
      for_each_star(f.dir, abbreviation, only_area, [&](std::size_t area, const decoded_record& r) {
        const std::string code = area_names[area].substr(0, 4);
        const double ra = degrees(ra_from_field(r.ra_field));
        const double dec = degrees(dec_from_field(r.dec_field));
        // A record without an id becomes an empty CSV field or a JSON null, which differs from an
        // id of zero, shown as "0".
        const std::string id = r.has_id ? identifier_text(r) : "";
        if (json) {
          console::print(stdout,
                         "%s\n  {\"area\": \"%s\", \"ra_deg\": %.6f, \"dec_deg\": %.6f, "
                         "\"mag\": %.1f, \"id\": %s}",
                         first ? "" : ",", code.c_str(), ra, dec, r.mag10 / 10.0,
                         r.has_id ? ("\"" + id + "\"").c_str() : "null");
        } else {
          // Magnitudes are stored in tenths, so a mag10 of 85 prints as 8.5.
          console::print(stdout, "%s,%.6f,%.6f,%.1f,%s\n", code.c_str(), ra, dec, r.mag10 / 10.0,
                         id.c_str());
        }
        first = false;
      });
  // With no rows the bracket closes at once, giving "[]"; otherwise it goes on a line of its own.
  if (json) console::print(stdout, first ? "]\n" : "\n]\n");
  // Output is buffered, so a failed write may show only at this flush. The exception takes it to
  // run, which returns the I/O error code.
  if (std::fflush(stdout) != 0) throw_io_error(errno, standard_output_name);
  // The rows of the readable files have been printed by now; the code tells a script that some are
  // absent.
  return skipped == 0 ? exit_ok : exit_io_error;
}

#ifdef STAR290_WITH_MAP
int run_map(const database_commands::flags& f) {
  std::string abbreviation;
  if (const int code = find_abbreviation(f, abbreviation); code != exit_ok) return code;
  sky_map map(f.width);
  const int skipped =
      for_each_star(f.dir, abbreviation, -1, [&](std::size_t, const decoded_record& r) {
        map.add_star(ra_from_field(r.ra_field), dec_from_field(r.dec_field), r.mag10);
      });
  // The default heading: for the folder "data/./" and the abbreviation "tyc" it reads
  // "data/tyc_*.290".
  const std::string files =
      (fs::path(f.dir).lexically_normal() / (abbreviation + "_*.290")).lexically_normal().string();
  // Caught here and not in run, because only here is it known that --output chose the path, which
  // the message can then say.
  try {
    // An empty title that was given stays empty and means no heading; only an absent one is
    // replaced.
    map.write_png(f.output, f.title.value_or(files));
  } catch (const io_error& error) {
    console::print(stderr, "star290: %s\n",
                   io_error_report(error, chosen_with("--output")).c_str());
    return exit_io_error;
  }
  console::print(stdout, "Sky map of %lld stars written to %s\n",
                 static_cast<long long>(map.stars()),
                 fs::absolute(f.output).lexically_normal().string().c_str());
  return skipped == 0 ? exit_ok : exit_io_error;
}
#endif

// Takes `old_name` too, the option's earlier name in this subcommand, which
// the help lists apart. Returns it, for the same checks as `name`.
CLI::Option* keep_old_name(CLI::App* command, const std::string& old_name, const std::string& name,
                           std::string& value) {
  // Both names fill the same variable, so the commands need not know which one was typed.
  return command->add_option(old_name, value, "The same as " + name)
      ->group("Earlier names, still taken");
}

}  // namespace

database_commands::database_commands(CLI::App& app) {
  // The options convert names the same way: --abbreviation, --sort.
  const auto add_database = [this](CLI::App* command) {
    // The options keep references to the members of flags_, so this object must stay alive and in
    // place until parsing is done.
    command->add_option("DIR", flags_.dir, "Folder of the area files")->required()->type_name("");
    command
        ->add_option("--abbreviation", flags_.abbreviation,
                     "Abbreviation the area files start with, as in tyc for tyc_0101.290 "
                     "(default: the one database in DIR)")
        ->type_name("TEXT");
    keep_old_name(command, "--prefix", "--abbreviation", flags_.abbreviation)->type_name("TEXT");
  };
  verify_ = app.add_subcommand("verify", "Read a star database back and check it");
  add_database(verify_);
  // Compared as text, so "1" and "1.0" are both listed, and "0.10" is refused. The empty
  // description keeps the list out of the help, where the type name already shows the choices.
  const CLI::IsMember accuracies({"0.1", "1", "1.0", "3", "3.0"});
  verify_
      ->add_option("--sort", flags_.sort,
                   "Sorting accuracy the database was written with: records out of pass "
                   "order are then problems (default: only report how sorted it is)")
      ->type_name("0.1|1|3")
      ->check(CLI::Validator(accuracies).description(""));
  // Checks belong to an option and not to its variable, so the old name needs its own copy.
  keep_old_name(verify_, "--sorted", "--sort", flags_.sort)
      ->type_name("0.1|1|3")
      ->check(CLI::Validator(accuracies).description(""));
  verify_->add_flag("--per-file", flags_.per_file, "Show the sortedness of every file");
  verify_->add_flag("--all-problems", flags_.all_problems,
                    "List every problem (default: up to 20 per file)");
  verify_->footer(
      "Exit codes: 0 the database is sound, 1 an I/O error, 2 bad usage, 5 the database has "
      "problems, 6 it is incomplete: result.txt beside it has no \"Ready.\" line.");

  dump_ = app.add_subcommand("dump", "Print the stars of a database, one row per star");
  add_database(dump_);
  dump_->add_option("--area", flags_.area, "Only this area, such as 0808")->type_name("AREA");
  dump_->footer("Exit codes: 0 done, 1 an I/O error or an area file skipped, 2 bad usage.");
  dump_->add_option("--format", flags_.format, "csv or json (default csv)")
      ->type_name("csv|json")
      ->check(CLI::IsMember({"csv", "json"}).description(""));

#ifdef STAR290_WITH_MAP
  map_ = app.add_subcommand("map", "Draw an all-sky picture of a database as PNG");
  add_database(map_);
  map_->add_option("--output", flags_.output, "The PNG file to write")
      ->required()
      ->type_name("FILE");
  map_->footer("Exit codes: 0 done, 1 an I/O error or an area file skipped, 2 bad usage.");
  map_->add_option("--width", flags_.width, "Width in pixels, the height is half (default 1440)")
      ->type_name("PIXELS")
      ->check(CLI::Range(720, 16384));
  map_->add_option("--title", flags_.title,
                   "Heading of the picture, empty for none (default: the database's files)");
#endif
}

std::optional<int> database_commands::run() const {
  // An App converts to true once its subcommand was given. map_ is tested for null first, as it is
  // never set in a build without the map. Returning nothing leaves the command to the caller.
  if (!*verify_ && !*dump_ && (map_ == nullptr || !*map_)) return std::nullopt;
  try {
    if (*verify_) return run_verify(flags_);
    if (*dump_) return run_dump(flags_);
#ifdef STAR290_WITH_MAP
    // Only map can be left here, since the first test let no other case through.
    return run_map(flags_);
#else
    return std::nullopt;
#endif
  } catch (const io_error& error) {
    // These read the database; the only place they write is the standard
    // output, which has no other place to choose.
    console::print(stderr, "star290: %s\n", io_error_report(error, {}).c_str());
    return exit_io_error;
  }
}

}  // namespace star290::cli
