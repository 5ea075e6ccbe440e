// star290: the command line.
//
// Exit codes: 0 completed; 1 an I/O error; 2 bad usage, a refused epoch or
// abbreviation; 3 a question answered No; 4 stopped by the user (Ctrl-C,
// SIGTERM). verify: 0 the database is sound, 5 it has problems; dump and
// map: 1 also when an area file was skipped as unreadable.
#include <CLI/CLI.hpp>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>

#include "cli/database_commands.h"
#include "sample/sample_catalogue.h"
#include "cli/terminal_host.h"
#include "numbers/numbers.h"
#include "run/conversion_run.h"
#include "io/io_error.h"

namespace star290::cli {
namespace {

enum exit_code { exit_completed = 0, exit_io_error = 1, exit_usage = 2, exit_answered_no = 3,
                 exit_stopped = 4 };

struct convert_flags {
  std::string output_dir = ".";
  std::string ucac4_dir;
  std::string tycho2_dir;
  std::string max_mag = "18.0";
  std::string epoch = "2017";
  std::string record = "short";
  std::string sort = "none";
  std::string abbreviation;
  std::string strategy = "cached";
  bool yes = false;
  bool power_off = false;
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
  std::fprintf(stderr, "star290: %s\n", message.c_str());
  return exit_usage;
}

int run_convert(const convert_flags& flags) {
  convert_settings settings;
  settings.ucac4 = !flags.ucac4_dir.empty();
  settings.tycho2 = !flags.tycho2_dir.empty();
  settings.ucac4_dir = flags.ucac4_dir;
  settings.tycho2_dir = flags.tycho2_dir;
  if (!settings.ucac4 && !settings.tycho2)
    return report_usage("select a catalogue with --ucac4 DIR and/or --tycho2 DIR");
  if (!spinner_position_of(flags.max_mag, settings.spinner))
    return report_usage("--max-mag must be a magnitude from 2.0 to 23.4 in tenths, such as 18.0");
  settings.magedit = int_text(settings.spinner);
  settings.epoch = flags.epoch;
  settings.short_records = flags.record == "short";
  settings.sorting = sort_choice_of(flags.sort);
  settings.abbreviation =
      !flags.abbreviation.empty() ? flags.abbreviation : (settings.tycho2 ? "tyc" : "uc4");
  settings.assume_yes = flags.yes;
  settings.power_down = flags.power_off;

  run_options options;
  options.output_dir = flags.output_dir;
  options.strategy = flags.strategy == "reread" ? read_strategy::reread : read_strategy::cached;
  // A refused abbreviation leaves everything as it was, a new folder included.
  if (abbreviation_problem(settings.abbreviation).empty()) {
    std::error_code made;
    std::filesystem::create_directories(options.output_dir, made);
    if (made) {
      std::fprintf(stderr, "star290: cannot create the output folder %s: %s\n",
                   flags.output_dir.c_str(), error_box_text(io_error_text(made.value())).c_str());
      return exit_io_error;
    }
  }

  install_stop_signals();
  // A file size limit then fails the write (a clear I/O error) instead of
  // killing the program in the middle of a record.
  std::signal(SIGXFSZ, SIG_IGN);
  terminal_host host(settings);
  try {
    const run_outcome outcome = run_conversion(host, options);
    host.finish_progress();
    switch (outcome) {
      case run_outcome::completed:
        std::fprintf(stderr, "star290: database written to %s (%s*.290, result.txt)\n",
                     std::filesystem::absolute(options.output_dir).lexically_normal().c_str(),
                     (settings.abbreviation + "_").c_str());
        return exit_completed;
      case run_outcome::epoch_refused:
        return report_usage("the epoch \"" + settings.epoch + "\" is not a number");
      case run_outcome::abbreviation_refused:
        return exit_usage;  // the host has shown why
      case run_outcome::header_write_failed:
        return exit_io_error;
    }
  } catch (const io_error& error) {
    host.finish_progress();
    std::fprintf(stderr, "star290: %s\n", error_box_text(error.what()).c_str());
    return exit_io_error;
  } catch (const program_ended& ended) {
    host.finish_progress();
    if (ended.reason == end_reason::stop_key) {
      std::fprintf(stderr, "star290: stopped; the database holds the passes done so far\n");
      return exit_stopped;
    }
    return exit_answered_no;
  }
  return exit_completed;
}

int run_sample(const std::string& dir) {
  try {
    const sample::sample_counts counts = sample::write_sample_catalogue(dir);
    std::printf("Sample catalogue in %s: %lld UCAC4 records (%lld with the Tycho-2 label) in "
                "%s/ucac4, %lld Tycho-2 lines in %s/tycho2\n",
                dir.c_str(), static_cast<long long>(counts.ucac4_records),
                static_cast<long long>(counts.ucac4_labelled), dir.c_str(),
                static_cast<long long>(counts.tycho2_lines), dir.c_str());
    return exit_completed;
  } catch (const io_error& error) {
    std::fprintf(stderr, "star290: %s\n", error_box_text(error.what()).c_str());
    return exit_io_error;
  } catch (const std::filesystem::filesystem_error& error) {
    std::fprintf(stderr, "star290: %s\n", error.what());
    return exit_io_error;
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"star290: converts the Tycho-2 and UCAC4 star catalogues into the 290-area star "
               "database of the ORLIMAP planetarium."};
  app.require_subcommand(1);
  app.footer(
      "Exit codes: 0 completed, 1 I/O error, 2 bad usage or a refused setting, 3 a question "
      "answered No, 4 stopped by Ctrl-C or SIGTERM, 5 verify found problems.");

  convert_flags flags;
  CLI::App* convert = app.add_subcommand("convert", "Convert catalogues into a star database");
  convert->footer(
      "Select at least one catalogue with --ucac4 and/or --tycho2; a run with neither is "
      "refused (exit 2). The window runs it anyway and writes 290 area files holding their "
      "header only.");
  convert->add_option("--output-dir", flags.output_dir,
                      "Folder for the area files and result.txt (default: current folder)");
  convert->add_option("--ucac4", flags.ucac4_dir, "Select UCAC4; folder of z001..z900");
  convert->add_option("--tycho2", flags.tycho2_dir,
                      "Select Tycho-2; folder of suppl_1.dat, suppl_2.dat, tyc2.dat.00..19");
  convert->add_option("--max-mag", flags.max_mag, "Faintest magnitude, 2.0 to 23.4 (default 18.0)");
  convert->add_option("--epoch", flags.epoch, "Target epoch, as typed into the header (default 2017)");
  convert->add_option("--record", flags.record, "Record type (default short)")
      ->check(CLI::IsMember({"short", "standard"}));
  convert->add_option("--sort", flags.sort, "Sorting accuracy in magnitudes (default none)")
      ->check(CLI::IsMember({"0.1", "1", "3", "none"}));
  convert->add_option("--abbreviation", flags.abbreviation,
                      "Start of the area file names (default tyc with --tycho2, else uc4)");
  convert->add_option("--strategy", flags.strategy,
                      "cached: read every input once per run (default); reread: read every "
                      "input once per pass, the slow reference")
      ->check(CLI::IsMember({"cached", "reread"}));
  convert->add_flag("--yes", flags.yes, "Answer Yes to every question");
  convert->add_flag("--power-off", flags.power_off,
                    "Switch the computer off after a run that wrote more than 100 stars");

  std::string sample_dir;
  CLI::App* sample = app.add_subcommand("sample", "Write a small synthetic catalogue to try");
  sample->add_option("DIR", sample_dir, "Folder to write ucac4/ and tycho2/ into")->required();

  const database_commands inspect(app);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : exit_usage;
  }
  if (*convert) return run_convert(flags);
  if (const std::optional<int> code = inspect.run()) return *code;
  return run_sample(sample_dir);
}

}  // namespace star290::cli

int main(int argc, char** argv) { return star290::cli::main(argc, argv); }
