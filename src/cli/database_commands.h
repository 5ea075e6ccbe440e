// The commands that look inside a star database: verify, dump and map (map
// only where Cairo is built in: not in the Windows build).
#pragma once

#include <optional>
#include <string>

namespace CLI {
class App;
}

namespace star290::cli {

// verify's exit code for a database with problems (main.cpp lists them all).
inline constexpr int exit_unsound = 5;
// verify's exit code for the files of a run that did not finish: result.txt
// beside them has no "Ready." line.
inline constexpr int exit_incomplete = 6;

class database_commands {
 public:
  // Adds the subcommands verify, dump and map to the application.
  explicit database_commands(CLI::App& app);

  // Runs the inspection subcommand given and returns its exit code;
  // nothing when the subcommand given is none of these.
  std::optional<int> run() const;

  struct flags {
    std::string dir;
    std::string abbreviation;  // found in dir when empty
    std::string sort;          // verify: "0.1", "1", "3", or empty when unknown
    bool per_file = false;
    bool all_problems = false;
    std::string area;  // dump: one area, "0808" or "0808.290"
    std::string format = "csv";
    std::string output;  // map: the PNG file
    int width = 1440;
    std::optional<std::string> title;  // map: the heading; the database's files when not given
  };

 private:
  flags flags_;
  CLI::App* verify_ = nullptr;
  CLI::App* dump_ = nullptr;
  CLI::App* map_ = nullptr;  // stays null in a build without the map
};

}  // namespace star290::cli
