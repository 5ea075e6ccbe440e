/*
 * Prepares conversion runs that are to be faulted and judges what they leave. One part writes a
 * small catalogue, another picks which calls to fault and with which error. Folder contents travel
 * as a map from entry name to bytes, which bytes_in reads, area_files narrows and differences
 * compares with a clean run's. leftover_problems needs no clean run, as it checks a folder against
 * the header and the known names. Findings come back as text, so an empty string or list means
 * none.
 */
#include "sweep_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "sample/sample_catalogue.h"
#include "stardb/area_format.h"
#include "support/compress.h"
#include "support/temp_dir.h"

namespace star290::faults {
namespace {

// Every k up to this is faulted, and as many beyond it.
constexpr std::int64_t every_call_up_to = 1500;

void pack(const fs::path& plain, bool bzip2) {
  const auto bytes = testing::read_bytes(plain);
  fs::path packed = plain;
  // One condition picks both suffix and packing, so they agree where bzip2 is not read. The suffix
  // follows the whole name: suppl_1.dat becomes suppl_1.dat.bz2.
  packed += bzip2 && testing::bzip2_read ? ".bz2" : ".gz";
  testing::write_bytes(packed, testing::packed_bytes(bytes, bzip2 && testing::bzip2_read));
  fs::remove(plain);
}

}  // namespace

bool full_sweep() {
  const char* sweep = std::getenv("STAR290_FAULT_SWEEP");
  return sweep != nullptr && std::string(sweep) == "full";
}

void write_small_catalogue(const fs::path& dir) {
  sample::sample_options options;
  options.stars_per_zone = 1;
  options.tycho2_only_stars = 40;
  options.magnitude_shift = -12.0;
  sample::write_sample_catalogue(dir, options);
  pack(dir / "ucac4" / "z450", false);
  pack(dir / "ucac4" / "z451", true);
  pack(dir / "tycho2" / "suppl_1.dat", true);
  pack(dir / "tycho2" / "tyc2.dat.07", false);
}

std::vector<std::int64_t> calls_to_fault(std::int64_t calls, bool full) {
  std::vector<std::int64_t> ks;
  if (!full) {
    // Comparing with the last k drops repeats and keeps the order rising: 3 calls give 1, 2, 2, 3
    // and so 1, 2, 3; 0 calls give an empty list.
    for (const std::int64_t k : {std::int64_t{1}, std::int64_t{2}, (calls + 1) / 2, calls})
      if (k >= 1 && k <= calls && (ks.empty() || ks.back() < k)) ks.push_back(k);
    return ks;
  }
  for (std::int64_t k = 1; k <= std::min(calls, every_call_up_to); ++k) ks.push_back(k);
  const std::int64_t rest = calls - every_call_up_to;
  if (rest <= 0) return ks;
  const std::int64_t spread = std::min(rest, every_call_up_to);
  // With 5000 calls the rest is 3500, so this adds 1502, 1504, 1507 and so on up to 5000. A rest
  // of 1500 or less is taken whole, one by one.
  for (std::int64_t i = 1; i <= spread; ++i) ks.push_back(every_call_up_to + rest * i / spread);
  return ks;
}

int error_for(std::int64_t k) {
  const std::vector<int>& errors = testing::fault_errors();
  // With three errors, k = 1, 2, 3 take entries 1, 2 and 0. The list must not be empty, or the
  // remainder divides by zero.
  return errors[static_cast<std::size_t>(k) % errors.size()];
}

folder_bytes bytes_in(const fs::path& dir) {
  folder_bytes bytes;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_directory()) {
      // Subfolders are noted but not entered; the slash keeps a folder from matching a file of the
      // same name.
      bytes[name + "/"] = {};
    } else {
      bytes[name] = testing::read_bytes(entry.path());
    }
  }
  return bytes;
}

folder_bytes area_files(folder_bytes bytes) {
  std::erase_if(bytes, [](const auto& entry) { return !entry.first.ends_with(".290"); });
  return bytes;
}

std::string differences(const folder_bytes& got, const folder_bytes& want) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : got) {
    const auto other = want.find(name);
    if (other == want.end()) {
      names.push_back(name + " (not in a clean run's folder)");
    } else if (other->second != bytes) {
      names.push_back(name + " (" + std::to_string(bytes.size()) + " bytes, a clean run's " +
                      std::to_string(other->second.size()) + ")");
    }
  }
  for (const auto& [name, bytes] : want) {
    if (got.count(name) == 0) names.push_back(name + " (missing)");
  }
  std::string text;
  // Six differing names give the first four and "and 2 more".
  for (std::size_t i = 0; i < names.size() && i < 4; ++i) text += (i == 0 ? "" : ", ") + names[i];
  if (names.size() > 4) text += " and " + std::to_string(names.size() - 4) + " more";
  return text;
}

std::vector<std::string> leftover_problems(const fs::path& dir, const std::string& prefix,
                                           const std::vector<std::uint8_t>& header,
                                           bool all_areas) {
  std::vector<std::string> problems;
  // The header's last byte is the record size and the divisor below, so it must not be 0.
  const std::size_t record = header.back();
  std::set<std::string> known{"result.txt"};
  for (const auto& area : area_names) {
    const std::string name = prefix + area;
    known.insert(name);
    const fs::path path = dir / name;
    // symlink_status does not follow links, so a dangling link counts as present.
    if (!fs::exists(fs::symlink_status(path))) {
      if (all_areas) problems.push_back(name + " is missing");
      continue;
    }
    const auto bytes = testing::read_bytes(path);
    // The size test comes first to keep std::equal within the file's bytes and the subtraction
    // below from wrapping. With 7-byte records, 17 bytes after the header leave 17 % 7 = 3, a cut
    // record.
    if (bytes.size() < header.size() || !std::equal(header.begin(), header.end(), bytes.begin())) {
      problems.push_back(name + " lacks its header (" + std::to_string(bytes.size()) + " bytes)");
    } else if ((bytes.size() - header.size()) % record != 0) {
      problems.push_back(name + " ends inside a record (" + std::to_string(bytes.size()) +
                         " bytes)");
    }
  }
  if (fs::exists(dir / "result.txt")) {
    const std::string log = testing::read_text(dir / "result.txt");
    if (!log.empty() && !log.ends_with("\r\n")) problems.push_back("result.txt ends inside a line");
    for (std::size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at + 1)) {
      if (at == 0 || log[at - 1] != '\r') {
        problems.push_back("result.txt holds a lone LF");
        break;
      }
    }
  }
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (known.count(name) == 0) problems.push_back("left behind: " + name);
  }
  return problems;
}

int failures_so_far() {
  // Passing EXPECT and ASSERT checks record no part result. Call this only inside a running test,
  // since current_test_info is null elsewhere.
  return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

void record_sweep(const sweep_line& line) {
  const char* table = std::getenv("STAR290_FAULT_TABLE");
  if (table == nullptr) return;
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // Append mode keeps the lines of earlier calls; the lock keeps those of concurrent threads
  // apart.
  std::ofstream out(table, std::ios::app);
  out << line.config << " | " << testing::file_call_name(line.kind) << " | " << line.calls << " | "
      << line.faulted << " | " << line.failures << "\n";
}

}  // namespace star290::faults
