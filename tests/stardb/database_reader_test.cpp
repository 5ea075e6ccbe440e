// Reading a star database back, when its files change under the reader.
#include "stardb/database_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "io/io_error.h"
#include "support/temp_dir.h"

namespace star290 {
namespace {

using testing::temp_dir;

TEST(area_file_reader, a_file_cut_while_it_is_read_names_the_file) {
  temp_dir dir;
  const std::filesystem::path path = dir / "tyc_0101.290";
  testing::write_bytes(path, std::vector<std::uint8_t>(header_size + 10 * 7, 0x11));
  area_file_reader reader;
  ASSERT_FALSE(reader.open(path.string()));
  // Ten 7-byte records follow the header when the reader opens the file, and the cut leaves one.
  // The first read must therefore still succeed, while the second, starting where the file now
  // ends, must throw the typed error with its kind and path.
  std::filesystem::resize_file(path, header_size + 7);
  ASSERT_NE(reader.next_record(7), nullptr);
  try {
    reader.next_record(7);
    FAIL() << "the cut went unseen";
  } catch (const io_error& e) {
    EXPECT_STREQ(e.what(), "Read beyond end of file");
    EXPECT_EQ(e.kind(), failure_kind::shrunk);
    EXPECT_EQ(e.path(), path.string());
  }
}

}  // namespace
}  // namespace star290
