// What check_database found, printed for a person at a terminal: the
// summary first, then every problem listed, then the verdict.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "stardb/database_check.h"

namespace star290::cli {

// per_file: the sortedness of every file instead of the least ordered few.
// unfinished: why the run that wrote the database did not finish, when it
// did not; the verdict then says the database is incomplete.
void print_database_report(std::FILE* out, const database_report& report, const std::string& dir,
                           bool per_file, const std::string& unfinished = {});

// The bin of the magnitude table that holds a magnitude in tenths: 0 for
// -2.0 to -2.9, 1 for -1.0 to -1.9, 2 for -0.1 to -0.9, 3 + m for m.0 to m.9.
int magnitude_bin(std::int32_t mag10);
// The bin's label, such as "  -1.0 to   -1.9" or "  12.0 to   12.9".
std::string magnitude_bin_label(int bin);

}  // namespace star290::cli
