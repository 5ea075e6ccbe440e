// What check_database found, printed for a person at a terminal: the
// summary first, then every problem listed, then the verdict.
#pragma once

#include <cstdio>
#include <filesystem>

#include "stardb/database_check.h"

namespace star290::cli {

// per_file: the sortedness of every file instead of the least ordered few.
void print_database_report(std::FILE* out, const database_report& report,
                           const std::filesystem::path& dir, bool per_file);

}  // namespace star290::cli
