// The reader behind `star290 verify`: area files of arbitrary bytes, read
// through area_file_reader, their headers decoded, and a database of them
// checked as verify checks it, with or without a sorting to hold it to.
//
// Input: 1 byte of choices (the sorting, and which areas get the bytes),
// then the bytes of the area files; the other areas are missing.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "stardb/area_format.h"
#include "stardb/database_check.h"
#include "stardb/database_reader.h"

namespace star290::fuzz {
namespace {

void write_file(const std::string& path, std::string_view bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() ||
      std::fclose(out) != 0)
    std::abort();
}

// One file through the reader: the header, then every whole record.
void read_one(const std::string& path, std::size_t size, std::size_t record_bytes) {
  area_file_reader reader;
  FUZZ_CHECK(!reader.open(path));  // no problem: the file opens
  FUZZ_CHECK(reader.size() == size);
  FUZZ_CHECK(reader.header_length() == std::min(size, header_size));
  const std::uint64_t whole = reader.whole_records(record_bytes);
  FUZZ_CHECK(whole * record_bytes + reader.trailing_bytes(record_bytes) ==
             size - reader.header_length());
  std::string problem;
  decode_header(reader.header(), problem);
  std::uint64_t count = 0;
  const auto type = static_cast<record_type>(record_bytes);
  while (const std::uint8_t* record = reader.next_record(record_bytes)) {
    const decoded_record r = decode_record(type, record);
    FUZZ_CHECK(r.mag10 >= -20 && r.mag10 <= 235);
    ++count;
  }
  FUZZ_CHECK(count == whole);
}

}  // namespace
}  // namespace star290::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace star290;
  using namespace star290::fuzz;
  input_reader input(data, size);
  const std::uint8_t choice = input.next_byte();
  const std::string_view bytes = input.rest();
  const std::string& dir = scratch_folder();

  // Two areas get the bytes, a third is a folder; the rest are missing.
  static std::vector<std::string> made;
  for (const auto& path : made) {
    std::remove(path.c_str());
    ::rmdir(path.c_str());
  }
  const std::string first = area_file_path(dir, "fz", area_names[choice % 290]);
  const std::string second = area_file_path(dir, "fz", area_names[(choice * 7 + 101) % 290]);
  const std::string folder = area_file_path(dir, "fz", area_names[(choice + 145) % 290]);
  made = {first, second, folder};
  write_file(first, bytes);
  write_file(second, bytes);
  ::mkdir(folder.c_str(), 0755);

  read_one(first, bytes.size(), (choice & 0x40) != 0 ? 11 : 7);

  check_options options;
  const int sorting = choice >> 4 & 3;  // none, 0.1, 1, 3
  if (sorting != 0) {
    const double step = sorting == 1 ? 0.1 : sorting == 2 ? 1.0 : 3.0;
    options.sort_step = step;
  }
  const database_report report = check_database(dir, "fz", options);
  FUZZ_CHECK(!report.sound());  // at least 287 files are missing
  FUZZ_CHECK(report.summary.files_present <= 2);
  return 0;
}
