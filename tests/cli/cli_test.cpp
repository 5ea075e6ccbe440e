// End to end: the star290 executable on a generated catalogue.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <thread>

#include "numbers/pass_plan.h"
#include "sample/sample_catalogue.h"
#include "stardb/area_format.h"
#include "support/temp_dir.h"

// Runs the star290 executable as a child process and judges it by what a user sees: exit code,
// stdout, stderr and the files left behind. Tests that only need the result call run_star290,
// which chains start_star290 and finish; the SIGTERM test calls the two halves itself, so that it
// can act while the child is running. The Cli suite writes one sample catalogue before its first
// test, and the tests share it, so they must leave it unchanged and write to folders of their own.
// read_database decodes the converted files again, and counts_ supplies the star numbers to
// compare them with.
extern char** environ;

namespace star290 {
namespace {

namespace fs = std::filesystem;
using testing::read_bytes;
using testing::read_text;
using testing::temp_dir;

// exit_code starts at -1, which no process can return, so a result that was not filled in cannot
// pass for success.
struct command_result {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Starts star290 with stdin from /dev/null and its output into files.
pid_t start_star290(const std::vector<std::string>& args, const fs::path& out_file,
                    const fs::path& err_file) {
  std::vector<std::string> all{STAR290_EXE};
  all.insert(all.end(), args.begin(), args.end());
  // The pointers refer into the strings of `all`, so `all` must neither grow nor go away before
  // posix_spawn has returned. The closing nullptr marks the end of the list for the child.
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With /dev/null as stdin a question to the user meets end of input at once, so a test cannot
  // hang waiting for an answer.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = -1;
  // posix_spawn does not search PATH, so STAR290_EXE has to be a usable path by itself. The child
  // inherits the environment of the test.
  EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for the child before reading the files, because only after its exit is the output known to
// be complete. Call it once for a pid: waitpid reaps the child.
command_result finish(pid_t pid, const fs::path& out_file, const fs::path& err_file) {
  int status = 0;
  waitpid(pid, &status, 0);
  command_result result;
  // A child ended by a signal is reported the way a shell does it, as 128 plus the signal number:
  // SIGTERM, 15, gives 143. That keeps it apart from the small exit codes star290 chooses itself.
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = read_text(out_file);
  result.err = read_text(err_file);
  return result;
}

// Both output files lie in a folder made for this one call, so the output of two runs cannot mix.
command_result run_star290(const std::vector<std::string>& args) {
  temp_dir io;
  const pid_t pid = start_star290(args, io / "out", io / "err");
  return finish(pid, io / "out", io / "err");
}

// A small sample catalogue, written once for all tests.
class Cli : public ::testing::Test {
 protected:
  // googletest calls this once before the first test of the suite, without a fixture object, which
  // is why the catalogue and its counts are static. The small star numbers keep the many
  // conversions short.
  static void SetUpTestSuite() {
    catalogue_ = new temp_dir;
    sample::sample_options options;
    options.stars_per_zone = 3;
    options.tycho2_only_stars = 120;
    counts_ = sample::write_sample_catalogue(catalogue_->path(), options);
  }
  static void TearDownTestSuite() { delete catalogue_; }

  static std::string ucac4_dir() { return (catalogue_->path() / "ucac4").string(); }
  static std::string tycho2_dir() { return (catalogue_->path() / "tycho2").string(); }

  static temp_dir* catalogue_;
  static sample::sample_counts counts_;
};
temp_dir* Cli::catalogue_ = nullptr;
sample::sample_counts Cli::counts_;

// What read_database gathers over the whole set of area files. The identifiers are kept with their
// repeats, so that a test can look for duplicates.
struct database_summary {
  std::size_t records = 0;
  std::vector<std::int32_t> ids;
  bool sorted_by_pass = true;
};

// Reads the 290 files back: whole records behind the expected header, and
// every file running bright to faint at the resolution of the passes.
database_summary read_database(const fs::path& dir, const std::string& prefix,
                               const header_bytes& header, double sort_step) {
  database_summary summary;
  // 18.0 is the faint limit of the plan and has to agree with the limit of the conversion that is
  // being read back.
  const auto plan = pass_plan(sort_step, 18.0);
  // The record type is taken from the expected header, not from the file, so a file with another
  // type fails the header comparison below.
  const auto type = static_cast<record_type>(header[record_size_offset]);
  for (const auto& name : area_names) {
    const auto bytes = read_bytes(dir / (prefix + name));
    EXPECT_TRUE(std::equal(header.begin(), header.end(), bytes.begin())) << name;
    // What follows the header must be whole records. With records of 11 bytes, 33 bytes are three
    // records, while 36 leave a remainder of 3 and fail.
    EXPECT_EQ((bytes.size() - header_size) % record_size(type), 0u) << name;
    // Starts again at 0 for every area file, since the order is kept within a file and not across
    // files.
    std::size_t last_pass = 0;
    // The condition asks for a complete record, so a truncated tail is reported by the size check
    // above and not decoded past the end of the buffer.
    for (std::size_t at = header_size; at + record_size(type) <= bytes.size();
         at += record_size(type)) {
      const decoded_record record = decode_record(type, &bytes[at]);
      // Finds the first pass whose range contains the magnitude. A magnitude outside the plan ends
      // at plan.size() and so counts as later than the last pass.
      std::size_t pass = 0;
      while (pass < plan.size() && !plan[pass].contains(record.mag10)) ++pass;
      // Only a step back to an earlier pass breaks the order. A record of pass 4 behind one of
      // pass 6 clears the flag, while two records of pass 4 may stand in either order.
      if (pass < last_pass) summary.sorted_by_pass = false;
      last_pass = pass;
      // A record type without identifiers leaves the list empty, so checks on ids only mean
      // something for types that carry them.
      if (record.has_id) summary.ids.push_back(record.id);
      ++summary.records;
    }
  }
  return summary;
}

TEST_F(Cli, MergedConversionForEverySortingAndRecordType) {
  // A labelled UCAC4 star is left out of the merged database, so it is subtracted before the
  // Tycho-2 lines are added. With 2700 records, 40 of them labelled, and 160 Tycho-2 lines, 2660 +
  // 160 = 2820 stars are expected.
  const std::size_t expected_stars = static_cast<std::size_t>(
      counts_.ucac4_records - counts_.ucac4_labelled + counts_.tycho2_lines);
  // Pairs the value given to --sort with the step from which read_database builds its pass plan.
  // The two must describe the same sorting; "none" is paired with a 25 magnitude step.
  struct sorting {
    const char* flag;
    double step;
  };
  for (const char* record : {"short", "standard"}) {
    for (const sorting s :
         {sorting{"none", 25.0}, sorting{"3", 3.0}, sorting{"1", 1.0}, sorting{"0.1", 0.1}}) {
      SCOPED_TRACE(std::string(record) + " records, sorting " + s.flag);
      // A new folder for each of the eight combinations, so no run meets the files of the one
      // before and has to ask about overwriting.
      temp_dir out;
      const auto result =
          run_star290({"convert", "--ucac4", ucac4_dir(), "--tycho2", tycho2_dir(), "--record",
                       record, "--sort", s.flag, "--output-dir", out.path().string()});
      // ASSERT ends the test here, since after a failed conversion there may be no files for
      // read_database to open.
      ASSERT_EQ(result.exit_code, 0) << result.err;
      // Compares the whole of stdout, so an additional line there fails as well.
      EXPECT_EQ(result.out, "Ready.   Stars done:" + std::to_string(expected_stars) + "\n");
      const auto type =
          std::string(record) == "short" ? record_type::short_record : record_type::standard_record;
      // The command gives neither a magnitude limit, an epoch nor an abbreviation, so these header
      // values and the tyc_ prefix also pin down the defaults of a merged conversion.
      const auto header = build_header(true, true, "180", "2017", type);
      const auto db = read_database(out.path(), "tyc_", header, s.step);
      EXPECT_EQ(db.records, expected_stars);
      EXPECT_TRUE(db.sorted_by_pass);
      if (type == record_type::standard_record) {
        // Merged without duplicates: no identifier twice, labelled UCAC4 stars left out.
        const std::set<std::int32_t> unique(db.ids.begin(), db.ids.end());
        EXPECT_EQ(unique.size(), db.ids.size());
        // Tycho-2 identifiers are stored as negative numbers and UCAC4 ones are not, so the sign
        // tells the two sources apart.
        const auto tycho2_ids =
            std::count_if(db.ids.begin(), db.ids.end(), [](std::int32_t id) { return id < 0; });
        EXPECT_EQ(tycho2_ids, counts_.tycho2_lines);
      }
    }
  }
}

// Runs a table of command lines against prepared folders. The cases share one temporary folder and
// run in table order, so files left by an earlier case are there for the later ones.
TEST_F(Cli, ExitCodesAndMessages) {
  temp_dir out;
  // Stands in for a folder in the cases where a path names a file, both as catalogue and as output
  // folder.
  testing::write_text(out / "a-file", "");
  testing::write_text(out / "tyc2.dat.05.gz", "");
  // Holds one real zone out of 900, which gives the 899 missing files named in the messages below.
  fs::create_directory(out / "partial");
  fs::copy_file(fs::path(ucac4_dir()) / "z001", out / "partial/z001");
  fs::create_directory(out / "short");
  // 50 bytes are less than one UCAC4 record, so the first read of this zone has to fail.
  testing::write_text(out / "short/z001", std::string(50, 'x'));
  const std::string dir = out.path().string();
  struct exit_case {
    const char* name;
    std::vector<std::string> args;
    int exit_code;
    std::string message;  // on stdout or stderr
  };
  // Three cases write to dir/db, which the first of them has to create. The one with an empty
  // abbreviation leaves files beginning with "_", which do not clash with uc4_ files. The two
  // conversions of the partial folder use the same uc4_ names, so the second one finds existing
  // files and gives --yes to replace them; keep them in this order.
  const exit_case cases[] = {
      {"no catalogue", {"convert", "--output-dir", dir}, 2, "star290: select a catalogue"},
      {"epoch not a number",
       {"convert", "--ucac4", ucac4_dir(), "--epoch", "2017,5", "--output-dir", dir},
       2,
       "is not a number"},
      {"epoch beyond a double",
       {"convert", "--ucac4", ucac4_dir(), "--epoch", "1e400", "--output-dir", dir},
       2,
       "is not a number"},
      {"abbreviation with a separator",
       {"convert", "--ucac4", ucac4_dir(), "--abbreviation", "a/b", "--output-dir", dir},
       2,
       "path separator"},
      {"abbreviation longer than the window's box",
       {"convert", "--ucac4", ucac4_dir(), "--abbreviation", "abcd", "--output-dir", dir},
       2,
       "at most 3 characters"},
      {"empty abbreviation is the window's empty box",
       {"convert", "--ucac4", ucac4_dir(), "--abbreviation", "", "--sort", "1.0", "--output-dir",
        dir + "/db"},
       0,
       "(_*.290, result.txt)"},
      {"magnitude out of range",
       {"convert", "--ucac4", ucac4_dir(), "--max-mag", "30", "--output-dir", dir},
       2,
       "--max-mag"},
      {"unknown sorting",
       {"convert", "--ucac4", ucac4_dir(), "--sort", "2"},
       2,
       "star290: --sort: 2 not in"},
      {"no such catalogue folder, even with --yes",
       {"convert", "--ucac4", dir + "/nowhere", "--yes", "--output-dir", dir},
       2,
       "the folder " + dir + "/nowhere given with --ucac4 does not exist"},
      {"catalogue folder is a file, even with --yes",
       {"convert", "--ucac4", dir + "/a-file", "--yes", "--output-dir", dir},
       2,
       dir + "/a-file given with --ucac4 is a file, not a folder; give the folder that holds "
             "z001 ... z900"},
      {"a zone file given for its folder",
       {"convert", "--ucac4", dir + "/short/z001", "--yes", "--output-dir", dir},
       2,
       "is a file, not a folder; give the folder that holds it: --ucac4 " + dir + "/short\n"},
      {"a compressed Tycho-2 file given for its folder",
       {"convert", "--tycho2", dir + "/tyc2.dat.05.gz", "--output-dir", dir},
       2,
       "give the folder that holds it: --tycho2 " + dir + "\n"},
      {"catalogue folder without the file",
       {"convert", "--ucac4", dir, "--output-dir", dir},
       3,
       "in " + dir +
           ": the folder holds none of them\nError: Can not find UCAC4 catalogue input file "
           "\"z001\", continue ? no"},
      {"a zone shorter than a record",
       {"convert", "--ucac4", dir + "/short", "--output-dir", dir},
       1,
       "cannot read " + dir + "/short/z001: Stream read error (the file holds 50 bytes"},
      {"completed, lacking the zones the folder does not hold",
       {"convert", "--ucac4", dir + "/partial", "--output-dir", dir + "/db"},
       7,
       "star290: warning: 899 of 900 UCAC4 zone files are missing from " + dir + "/partial: z002"},
      {"completed, lacking inputs, says so last",
       {"convert", "--ucac4", dir + "/partial", "--yes", "--output-dir", dir + "/db"},
       7,
       "\nstar290: database written to " + dir +
           "/db (uc4_*.290, result.txt); it lacks the stars of 899 missing input files\n"},
      {"output folder is a file",
       {"convert", "--ucac4", ucac4_dir(), "--output-dir", dir + "/a-file"},
       1,
       "cannot use " + dir + "/a-file as the output folder: it is a file, not a folder"},
      {"unknown subcommand",
       {"conver"},
       2,
       "star290: unknown subcommand 'conver'; did you mean 'convert'?"},
      {"unknown option",
       {"convert", "--output", dir},
       2,
       "star290: unknown option '--output' of convert; did you mean '--output-dir'?"},
      {"no subcommand", {}, 2, "star290: a subcommand is required"},
      {"version", {"--version"}, 0, "star290 0."},
      {"help names the program and the values",
       {"convert", "--help"},
       0,
       "star290 convert [OPTIONS]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = run_star290(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    // The two streams are searched as one text, so a case does not fix which stream carries its
    // message. It is a plain substring search: line breaks written in a message have to match
    // exactly.
    EXPECT_NE((result.out + result.err).find(c.message), std::string::npos)
        << result.out << result.err;
  }
}

// The help as one text, however it is wrapped.
std::string unwrapped(const std::string& help) {
  // Each run of spaces and line breaks becomes one space, and leading ones are dropped. "a run\n
  // with" becomes "a run with", so a phrase is found wherever the help happens to break its lines.
  std::string text;
  for (const char c : help) {
    if (c != '\n' && c != ' ') {
      text += c;
    } else if (!text.empty() && text.back() != ' ') {
      text += ' ';
    }
  }
  return text;
}

TEST_F(Cli, ConvertHelpSaysARunNeedsACatalogueAndWhatEachExitCodeMeans) {
  const auto result = run_star290({"convert", "--help"});
  EXPECT_EQ(result.exit_code, 0);
  const std::string help = unwrapped(result.out);
  EXPECT_NE(help.find("a run with neither is refused (exit 2)"), std::string::npos) << help;
  EXPECT_NE(help.find("7 completed, but the database lacks stars"), std::string::npos) << help;
  // Wrapped for the 80 columns of a pipe.
  std::size_t line_start = 0;
  // Measures each line up to its line break, without counting the break: 79 characters pass, 80
  // fail.
  for (std::size_t end; (end = result.out.find('\n', line_start)) != std::string::npos;
       line_start = end + 1)
    EXPECT_LT(end - line_start, 80u) << result.out.substr(line_start, end - line_start);
}

// Compares the help of two subcommands so that a code shared or added by mistake shows: convert
// explains 4 but not 5, verify explains 6 but not 4.
TEST_F(Cli, HelpListsOnlyEachSubcommandsOwnExitCodes) {
  const auto convert = run_star290({"convert", "--help"});
  EXPECT_NE(convert.out.find("--max-mag MAG"), std::string::npos) << convert.out;
  EXPECT_NE(convert.out.find("--output-dir DIR"), std::string::npos);
  EXPECT_NE(convert.out.find("4 stopped"), std::string::npos);
  // Looks for a 5 followed by a space anywhere in the text, so new help wording such as "5 files"
  // would fail here too.
  EXPECT_EQ(convert.out.find("5 "), std::string::npos);
  // The usage line has to show the program's name and not the path by which it was started.
  EXPECT_EQ(convert.out.find(STAR290_EXE), std::string::npos);
  const auto verify = run_star290({"verify", "--help"});
  EXPECT_NE(verify.out.find("6 it is incomplete"), std::string::npos) << verify.out;
  EXPECT_EQ(verify.out.find("4 stopped"), std::string::npos);
}

TEST_F(Cli, SigtermStopsAtTheEndOfAFileWithWholeRecords) {
  temp_dir out;
  temp_dir io;
  // Sorting at 0.1 magnitude needs many passes over the catalogue, which keeps the run going long
  // enough to be stopped midway. A run that had finished before the signal would not exit with 4.
  const pid_t pid = start_star290({"convert", "--ucac4", ucac4_dir(), "--sort", "0.1", "--record",
                                   "standard", "--output-dir", out.path().string()},
                                  io / "out", io / "err");
  // Wait until the first pass has been logged, then stop.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Polls the log every 5 milliseconds for at most 60 seconds. Past the deadline the signal is
  // sent anyway, and the checks below then decide.
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(out / "result.txt") &&
        read_text(out / "result.txt").find("Up_to_mag") != std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(pid, SIGTERM);
  const auto result = finish(pid, io / "out", io / "err");
  // 4 shows that the program handled the signal and left in order; being killed by it would appear
  // as 143 from finish.
  EXPECT_EQ(result.exit_code, 4) << result.err;
  const std::string log = read_text(out / "result.txt");
  EXPECT_EQ(log.find("Ready."), std::string::npos);
  // Every area file must exist even after an early stop, since file_size throws for a missing one.
  // The names in area_names already carry their ending, so only the prefix is added; 11 is the
  // size of a standard record.
  for (const auto& name : area_names)
    EXPECT_EQ((fs::file_size(out / ("uc4_" + name)) - header_size) % 11, 0u) << name;
}

}  // namespace
}  // namespace star290
