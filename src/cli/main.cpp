// star290: the command line.
//
// Exit codes: 0 completed; 1 an I/O error; 2 bad usage, a refused epoch or
// abbreviation, a catalogue folder that does not exist or is a file, a .bz2
// catalogue file in a build that reads none; 3 a question answered No; 4
// stopped by the user (console::stop_ways); 7 completed, but the database
// lacks stars of inputs that were missing, unreadable, cut short or partly
// read. verify: 0 the database is sound, 5 it has problems, 6 its run did not
// finish; dump and map: 1 also when an area file was skipped as unreadable.
// Each subcommand's --help lists its own.
#include <CLI/CLI.hpp>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/console.h"
#include "cli/database_commands.h"
#include "cli/terminal_host.h"
#include "cli/terminal_text.h"
#include "io/folder.h"
#include "io/io_error.h"
#include "io/path_text.h"
#include "numbers/extended_precision.h"
#include "numbers/numbers.h"
#include "platform/memory.h"
#include "run/conversion_run.h"
#include "sample/sample_catalogue.h"

#ifndef STAR290_VERSION
#define STAR290_VERSION "unknown"
#endif
#ifndef STAR290_GIT_COMMIT
#define STAR290_GIT_COMMIT ""
#endif

namespace star290::cli {
namespace {

namespace fs = std::filesystem;

enum exit_code {
  exit_completed = 0,
  exit_io_error = 1,
  exit_usage = 2,
  exit_answered_no = 3,
  exit_stopped = 4,
  exit_lacking_inputs = 7
};

struct convert_flags {
  std::string output_dir = ".";
  std::string ucac4_dir;
  std::string tycho2_dir;
  std::string max_mag = "18.0";
  std::string epoch = "2017";
  std::string record = "short";
  std::string sort = "none";
  std::string abbreviation;
  bool abbreviation_given = false;  // an empty one included
  std::string strategy = "cached";
  bool yes = false;
  bool power_off = false;
  bool quiet = false;
};

// The spinner position for a magnitude such as "18.0": MAG x 10, 20 to 234.
bool spinner_position_of(const std::string& text, std::int32_t& position) {
  const auto value = parse_real(text);
  if (!value.ok) return false;
  const long double tenths = value.value * 10.0L;
  const long double rounded = std::nearbyint(tenths);
  if (std::fabs(tenths - rounded) > 1e-6L || rounded < 20.0L || rounded > 234.0L) return false;
  position = static_cast<std::int32_t>(rounded);
  return true;
}

int report_usage(const std::string& message) {
  console::print(stderr, "star290: %s\n", message.c_str());
  return exit_usage;
}

// Whether `name` is one of a catalogue's files ("z001", "tyc2.dat.05"), or
// its compressed form.
bool catalogue_file_name(std::string name, bool ucac4) {
  for (const char* ending : {".gz", ".bz2"}) {
    if (name.ends_with(ending)) name.resize(name.size() - std::string_view(ending).size());
  }
  const auto digits = [&name](std::size_t from) {
    return name.size() > from &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(from), name.end(),
                       [](char c) { return c >= '0' && c <= '9'; });
  };
  if (ucac4) return name.size() == 4 && name[0] == 'z' && digits(1);
  return name == "suppl_1.dat" || name == "suppl_2.dat" ||
         (name.size() == 11 && name.starts_with("tyc2.dat.") && digits(9));
}

// A catalogue folder that is not there at all, or a file given in its place,
// is a slip, not a question.
int check_catalogue_folder(const std::string& option, const std::string& folder,
                           const std::string& files) {
  const path_kind kind = kind_of(folder);
  if (kind == path_kind::nothing) {
    return report_usage("the folder " + folder + " given with " + option +
                        " does not exist; give the folder that holds " + files);
  }
  if (kind != path_kind::file) return exit_completed;
  const fs::path path = native_path(folder);
  const std::string above = path_text(path.parent_path());
  const std::string holder = above.empty() ? "." : above;
  if (catalogue_file_name(path_text(path.filename()), option == "--ucac4")) {
    return report_usage(folder + " given with " + option +
                        " is a file, not a folder; give the folder that holds it: " + option + " " +
                        holder);
  }
  return report_usage(folder + " given with " + option +
                      " is a file, not a folder; give the folder that holds " + files);
}

// Catalogue files kept as .bz2 where this build reads no bzip2: refused
// before anything is written, rather than each skipped with a warning and
// a database written without their stars.
int check_bzip2_inputs(const run_settings& run) {
  const std::vector<std::string> unreadable = unreadable_bzip2_inputs(run);
  if (unreadable.empty()) return exit_completed;
  std::string files = unreadable.front();
  if (unreadable.size() == 2) files += " and " + unreadable[1];
  if (unreadable.size() > 2)
    files += " and " + std::to_string(unreadable.size() - 1) + " other .bz2 files";
  return report_usage("cannot read " + files +
                      ": this build reads no bzip2 files; unpack them, or recompress them with "
                      "gzip (.gz)");
}

// Makes the output folder, or says why it cannot be one.
int prepare_output_folder(const std::string& dir) {
  if (kind_of(dir) == path_kind::file) {
    console::print(stderr,
                   "star290: cannot use %s as the output folder: it is a file, not a folder; "
                   "choose a folder with --output-dir\n",
                   dir.c_str());
    return exit_io_error;
  }
  try {
    make_folders(dir);
  } catch (const io_error& failure) {
    error_words words = words_for(failure, chosen_with("--output-dir"));
    // Named for what it is to the user.
    words.doing = "cannot create the output folder";
    console::print(stderr, "star290: %s\n", error_report(words).c_str());
    return exit_io_error;
  }
  return exit_completed;
}

int run_convert(const convert_flags& flags) {
  convert_settings settings;
  run_settings& run = settings.run;
  run.ucac4 = !flags.ucac4_dir.empty();
  run.tycho2 = !flags.tycho2_dir.empty();
  run.ucac4_folder = flags.ucac4_dir;
  run.tycho2_folder = flags.tycho2_dir;
  if (!run.ucac4 && !run.tycho2)
    return report_usage("select a catalogue with --ucac4 DIR and/or --tycho2 DIR");
  if (!spinner_position_of(flags.max_mag, run.spinner_position))
    return report_usage("--max-mag must be a magnitude from 2.0 to 23.4 in tenths, such as 18.0");
  if (character_count(flags.abbreviation) > 3) {
    return report_usage("--abbreviation takes at most 3 characters, as the window's box does; \"" +
                        flags.abbreviation + "\" has " +
                        std::to_string(character_count(flags.abbreviation)));
  }
  if (run.tycho2) {
    if (const int code = check_catalogue_folder("--tycho2", flags.tycho2_dir,
                                                "suppl_1.dat, suppl_2.dat and tyc2.dat.00 ... 19");
        code != exit_completed)
      return code;
  }
  if (run.ucac4) {
    if (const int code = check_catalogue_folder("--ucac4", flags.ucac4_dir, "z001 ... z900");
        code != exit_completed)
      return code;
  }
  if (const int code = check_bzip2_inputs(run); code != exit_completed) return code;
  run.magnitude_text = int_text(run.spinner_position);
  run.epoch_text = flags.epoch;
  run.short_records = flags.record == "short";
  run.sorting = sort_choice_of(flags.sort);
  // Given empty, it is the window's empty box: the files are named "_0101.290".
  run.abbreviation = flags.abbreviation_given ? flags.abbreviation : (run.tycho2 ? "tyc" : "uc4");
  run.power_down = flags.power_off;
  settings.assume_yes = flags.yes;
  settings.quiet = flags.quiet;

  run_options options;
  options.output_dir = flags.output_dir;
  options.strategy = flags.strategy == "reread" ? read_strategy::reread : read_strategy::cached;
  // A refused abbreviation leaves everything as it was, a new folder included.
  if (abbreviation_problem(run.abbreviation).empty()) {
    if (const int code = prepare_output_folder(options.output_dir); code != exit_completed)
      return code;
  }

  install_stop_signals();
  // A file size limit then fails the write (a clear I/O error) instead of
  // killing the program in the middle of a record.
#ifdef SIGXFSZ
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  terminal_host host(settings);
  try {
    const run_outcome outcome = run_conversion(host, settings.run, options);
    host.finish();
    switch (outcome) {
      case run_outcome::completed: {
        host.report_power_off();
        // The last line: where the database is, and what it lacks.
        const std::string lacking = host.lacking();
        console::print(stderr, "star290: database written to %s (%s*.290, result.txt)%s\n",
                       whole_path(options.output_dir).c_str(), (run.abbreviation + "_").c_str(),
                       lacking.empty() ? "" : ("; it lacks " + lacking).c_str());
        return lacking.empty() ? exit_completed : exit_lacking_inputs;
      }
      case run_outcome::epoch_refused:
        return report_usage("the epoch \"" + run.epoch_text + "\" is not a number");
      case run_outcome::abbreviation_refused:
        return exit_usage;  // the host has shown why
      case run_outcome::header_write_failed:
        return exit_io_error;
    }
  } catch (const io_error& error) {
    host.finish();
    console::print(stderr, "star290: %s\n",
                   io_error_report(error, chosen_with("--output-dir")).c_str());
    return exit_io_error;
  } catch (const program_ended& ended) {
    host.finish();
    if (ended.reason == end_reason::stop_key) {
      console::print(stderr, "star290: stopped; the database holds the passes done so far\n");
      return exit_stopped;
    }
    return exit_answered_no;
  }
  return exit_completed;
}

int run_sample(const std::string& dir) {
  try {
    const sample::sample_counts counts = sample::write_sample_catalogue(dir);
    console::print(stdout,
                   "Sample catalogue in %s: %lld UCAC4 records (%lld with the Tycho-2 label) in "
                   "%s, %lld Tycho-2 lines in %s\n",
                   native_separators(dir).c_str(), static_cast<long long>(counts.ucac4_records),
                   static_cast<long long>(counts.ucac4_labelled),
                   native_separators(join_path(dir, "ucac4")).c_str(),
                   static_cast<long long>(counts.tycho2_lines),
                   native_separators(join_path(dir, "tycho2")).c_str());
    return exit_completed;
  } catch (const io_error& error) {
    // The folder is sample's own argument.
    console::print(stderr, "star290: %s\n", io_error_report(error, chosen_with("")).c_str());
    return exit_io_error;
  }
}

// Started with a double-click: nobody typed a command, and the console
// closes as soon as the program ends. Says how to use it, and waits for a key.
int explain_use(const CLI::App& app) {
  console::write(stdout, app.help());
  console::write(stdout,
                 "\nstar290 is a command-line program: open a Command Prompt or PowerShell and "
                 "type its commands there, such as\n\n"
                 "  star290 sample stars\n"
                 "  star290 convert --ucac4 stars\\ucac4 --tycho2 stars\\tycho2 "
                 "--output-dir stars\\database\n\n");
  console::wait_for_key("Press any key to close this window.");
  return exit_usage;
}

std::string version_text() {
  std::string text = "star290 " STAR290_VERSION;
  if (const std::string commit = STAR290_GIT_COMMIT; !commit.empty()) text += " (" + commit + ")";
  return text;
}

// Unknown subcommands and options named, with the nearest valid one; CLI11
// alone would only say that a subcommand is required.
std::optional<int> check_names(const CLI::App& app, int argc, const char* const* argv) {
  std::vector<std::string> commands;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
    commands.push_back(sub->get_name());
  const auto hint = [](const std::string& nearest) {
    return nearest.empty() ? std::string() : "; did you mean '" + nearest + "'?";
  };
  if (argc < 2) {
    return report_usage(
#ifdef STAR290_WITH_MAP
        "a subcommand is required: convert, sample, verify, dump or map "
#else
        "a subcommand is required: convert, sample, verify or dump "
#endif
        "(star290 --help says more)");
  }
  const std::string first = argv[1];
  if (first.starts_with("-")) return std::nullopt;  // --help, --version or CLI11's error
  const auto found = std::find(commands.begin(), commands.end(), first);
  if (found == commands.end()) {
    return report_usage("unknown subcommand '" + first + "'" + hint(nearest_name(first, commands)) +
                        " (star290 --help lists them)");
  }
  const CLI::App* sub = app.get_subcommand(first);
  std::vector<std::string> options;
  for (const CLI::Option* option : sub->get_options()) {
    for (const std::string& name : option->get_lnames()) options.push_back("--" + name);
  }
  for (int i = 2; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--") break;
    if (!arg.starts_with("--")) continue;
    arg = arg.substr(0, arg.find('='));
    if (std::find(options.begin(), options.end(), arg) == options.end()) {
      return report_usage("unknown option '" + arg + "' of " + first +
                          hint(nearest_name(arg, options)) + " (star290 " + first +
                          " --help lists them)");
    }
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, const char* const* argv) {
  use_extended_precision();
  give_large_blocks_back();
#ifdef _WIN32
  // dump's rows end in "\n" as on Linux, not the console's "\r\n".
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  CLI::App app{
      "star290: converts the Tycho-2 and UCAC4 star catalogues into the 290-area star "
      "database of the ORLIMAP planetarium.",
      "star290"};
  app.require_subcommand(1);
  app.set_version_flag("--version", version_text(), "Show the version and exit");
  app.footer(
      "star290 SUBCOMMAND --help shows a subcommand's options and exit codes."
#ifndef STAR290_WITH_BZIP2
      "\nThis build reads catalogue files plain or as gzip (.gz), not bzip2 (.bz2)."
#endif
#ifndef STAR290_WITH_MAP
      "\nThis build has no sky map (map): that needs Cairo, which it is built without."
#endif
  );
  app.failure_message([](const CLI::App*, const CLI::Error& error) {
    return "star290: " + std::string(error.what()) + "\n";
  });

  convert_flags flags;
  CLI::App* convert = app.add_subcommand("convert", "Convert catalogues into a star database");
  convert
      ->add_option("--output-dir", flags.output_dir,
                   "Folder for the area files and result.txt (default: current folder)")
      ->type_name("DIR");
  convert->add_option("--ucac4", flags.ucac4_dir, "Select UCAC4; folder of z001..z900")
      ->type_name("DIR");
  convert
      ->add_option("--tycho2", flags.tycho2_dir,
                   "Select Tycho-2; folder of suppl_1.dat, suppl_2.dat, tyc2.dat.00..19")
      ->type_name("DIR");
  convert->add_option("--max-mag", flags.max_mag, "Faintest magnitude, 2.0 to 23.4 (default 18.0)")
      ->type_name("MAG");
  convert
      ->add_option("--epoch", flags.epoch, "Target epoch, as typed into the header (default 2017)")
      ->type_name("TEXT");
  convert->add_option("--record", flags.record, "Record type (default short)")
      ->type_name("short|standard")
      ->check(CLI::IsMember({"short", "standard"}).description(""));
  convert
      ->add_option("--sort", flags.sort,
                   "Sorting accuracy in magnitudes: 0.1, 1 (1.0), 3 (3.0) or none (default)")
      ->type_name("0.1|1|3|none")
      ->check(CLI::IsMember({"0.1", "1", "1.0", "3", "3.0", "none"}).description(""));
  CLI::Option* abbreviation =
      convert
          ->add_option("--abbreviation", flags.abbreviation,
                       "Start of the area file names, at most 3 characters (default: tyc with "
                       "--tycho2, else uc4); an empty one names them _0101.290 and so on")
          ->type_name("TEXT")
          ->expected(0, 1);  // "--abbreviation=" gives an empty one, as "--abbreviation ''" does
  convert
      ->add_option("--strategy", flags.strategy,
                   "cached: read every input once per run (default); reread: read every "
                   "input once per pass, the slow reference")
      ->type_name("cached|reread")
      ->check(CLI::IsMember({"cached", "reread"}).description(""));
  convert->add_flag("--yes", flags.yes, "Answer Yes to every question");
  convert->add_flag("--power-off", flags.power_off,
                    "Switch the computer off after a run that wrote more than 100 stars");
  convert->add_flag("--quiet", flags.quiet, "Show no progress; warnings and errors still show");
  convert->footer(
      "Select at least one catalogue with --ucac4 and/or --tycho2; a run with neither is "
      "refused (exit 2). The window (" +
      std::string(console::window_program) +
      ") runs it anyway and writes 290 area files holding their header only.\n\n"
      "Exit codes: 0 completed, 1 an I/O error, 2 bad usage or a refused setting (a catalogue "
      "folder that does not exist or is a file included), 3 a question answered No, 4 stopped by " +
      console::stop_ways +
      ", 7 completed, but the database lacks stars: input files were missing, "
      "unreadable, cut short or partly read, or Tycho-2 lines unusable (the last line says "
      "which).");

  std::string sample_dir;
  CLI::App* sample = app.add_subcommand("sample", "Write a small synthetic catalogue to try");
  sample->add_option("DIR", sample_dir, "Folder to write ucac4/ and tycho2/ into")
      ->required()
      ->type_name("");
  sample->footer("Exit codes: 0 written, 1 an I/O error, 2 bad usage.");

  const database_commands inspect(app);

  if (argc < 2 && console::console_of_its_own()) return explain_use(app);
  if (const std::optional<int> refused = check_names(app, argc, argv)) return *refused;
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // Help and refusals may quote an argument: written as all other text is.
    std::ostringstream out;
    std::ostringstream err;
    const int code = app.exit(error, out, err);
    // Wrapped to the terminal's width, or to 80 columns for a file or a pipe.
    std::size_t width = console::columns(stdout);
    if (const char* columns = std::getenv("COLUMNS");
        width == 0 && columns && std::atoi(columns) > 0)
      width = static_cast<std::size_t>(std::atoi(columns));
    console::write(stdout, wrapped_help(out.str(), width == 0 ? 80 : width));
    console::write(stderr, err.str());
    return code == 0 ? 0 : exit_usage;
  }
  if (*convert) {
    flags.abbreviation_given = abbreviation->count() > 0;
    return run_convert(flags);
  }
  if (const std::optional<int> code = inspect.run()) return *code;
  return run_sample(sample_dir);
}

}  // namespace star290::cli

int main(int argc, char** argv) {
  // Every path inside the program is UTF-8, on Windows too.
  const std::vector<std::string> arguments = star290::cli::console::utf8_arguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  pointers.push_back(nullptr);
  return star290::cli::main(static_cast<int>(arguments.size()), pointers.data());
}
