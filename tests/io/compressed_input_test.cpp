/*
 * Checks that compressed_input gives back the packed data, tells damage from a normal end, and
 * reports files it cannot open. The same packed bytes also go through read_compressed_file, which
 * loads a file whole, so the two ways of reading are held to the same outcome. Cases are tables of
 * packed_case written to a temporary folder, and the bzip2 rows exist only in builds that read it.
 * The last test covers find_compressed_form, which picks the packed file that stands in for a
 * plain one.
 */
#include "io/compressed_input.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/compress.h"
#include "support/temp_dir.h"

namespace star290 {
namespace {

#ifdef STAR290_WITH_BZIP2
using testing::bzip2_bytes;
#endif
using testing::deflate_bytes;
using testing::gzip_bytes;
using testing::temp_dir;
using testing::write_bytes;

// More than the input buffer holds once compressed, so refills are crossed.
std::vector<std::uint8_t> sample_data(std::size_t size = 400000) {
  std::vector<std::uint8_t> data(size);
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::uint32_t x = 12345;
  for (auto& b : data) {
    x = x * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator repeat in short cycles, which
    // would let the data shrink and the refills go untested.
    b = static_cast<std::uint8_t>(x >> 24);
  }
  return data;
}

std::vector<std::uint8_t> joined(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Everything the input gives, read in odd-sized pieces.
std::vector<std::uint8_t> read_all(compressed_input& input) {
  std::vector<std::uint8_t> out;
  std::uint8_t piece[1000];
  // read gives 0 both at the end and on damage, so callers must ask corrupt() afterwards to know
  // which it was.
  while (const std::size_t n = input.read(piece, sizeof piece))
    out.insert(out.end(), piece, piece + n);
  return out;
}

// file is what goes on disk and data what must come out; the damage cases leave data empty because
// they do not compare it. kind is passed to open, whatever the file is called.
struct packed_case {
  const char* name;
  compression kind;
  std::vector<std::uint8_t> file;
  std::vector<std::uint8_t> data;
};

TEST(CompressedInput, ReadsBackWhatWasCompressed) {
  const auto data = sample_data();
  const auto half = std::vector<std::uint8_t>(data.begin(), data.begin() + 1000);
  // The zlib row is opened as gzip, so that kind has to accept both wrappers. Joined members must
  // read as one run of data: 400000 bytes and then 1000, despite the name half. Packed nothing is
  // valid and gives no bytes, unlike the empty file in the damage test.
  std::vector<packed_case> cases = {
      {"gzip", compression::gzip, gzip_bytes(data), data},
      {"zlib", compression::gzip, deflate_bytes(data, 15), data},
      {"two gzip members", compression::gzip, joined(gzip_bytes(data), gzip_bytes(half)),
       joined(data, half)},
      {"gzip of nothing", compression::gzip, gzip_bytes({}), {}},
  };
#ifdef STAR290_WITH_BZIP2
  cases.push_back({"bzip2", compression::bzip2, bzip2_bytes(data), data});
  cases.push_back({"two bzip2 streams", compression::bzip2,
                   joined(bzip2_bytes(half), bzip2_bytes(data)), joined(half, data)});
#endif
  temp_dir dir;
  for (const auto& c : cases) {
    write_bytes(dir / "packed", c.file);
    compressed_input input;
    ASSERT_EQ(input.open((dir / "packed").string(), c.kind), std::nullopt) << c.name;
    EXPECT_EQ(read_all(input), c.data) << c.name;
    EXPECT_FALSE(input.corrupt()) << c.name;
    // Asking for nothing after the end must give 0 without touching the null pointer.
    EXPECT_EQ(input.read(nullptr, 0), 0u) << c.name;

    std::string bytes;
    EXPECT_EQ(read_compressed_file({(dir / "packed").string(), c.kind}, bytes), std::nullopt)
        << c.name;
    EXPECT_EQ(bytes, std::string(c.data.begin(), c.data.end())) << c.name;
  }
}

TEST(CompressedInput, TellsDamagedDataFromTheEnd) {
  const auto data = sample_data();
  auto gz = gzip_bytes(data);
  auto flipped = gz;
  // The header stays whole, so the damage lies in the packed data and may show only after some
  // bytes have come out.
  flipped[flipped.size() / 2] ^= 0x55;
  std::vector<packed_case> cases = {
      {"gzip cut short", compression::gzip, {gz.begin(), gz.begin() + gz.size() / 2}, {}},
      {"gzip with a flipped byte", compression::gzip, flipped, {}},
      {"plain data as gzip", compression::gzip, data, {}},
      {"an empty file", compression::gzip, {}, {}},
      {"garbage after a member", compression::gzip, joined(gz, {'x', 'y', 'z', 'z', 'y'}), {}},
  };
#ifdef STAR290_WITH_BZIP2
  auto bz = bzip2_bytes(data);
  cases.push_back(
      {"bzip2 cut short", compression::bzip2, {bz.begin(), bz.begin() + bz.size() / 2}, {}});
  cases.push_back({"plain data as bzip2", compression::bzip2, data, {}});
  cases.push_back({"gzip as bzip2", compression::bzip2, gz, {}});
#endif
  temp_dir dir;
  for (const auto& c : cases) {
    write_bytes(dir / "z001.gz", c.file);
    compressed_input input;
    ASSERT_EQ(input.open((dir / "z001.gz").string(), c.kind), std::nullopt) << c.name;
    const auto got = read_all(input);
    EXPECT_TRUE(input.corrupt()) << c.name;
    // Bytes handed out before the damage was met are allowed, but never more than the original
    // held.
    EXPECT_LE(got.size(), data.size()) << c.name;

    // Starts non-empty to show that a failed read clears the string, leaving neither old contents
    // nor a partial result.
    std::string bytes = "old";
    const read_problem problem = read_compressed_file({(dir / "z001.gz").string(), c.kind}, bytes);
    ASSERT_TRUE(problem) << c.name;
    EXPECT_EQ(problem->reason, "Damaged compressed file z001.gz") << c.name;
    EXPECT_EQ(problem->code, EBADMSG) << c.name;
    EXPECT_EQ(bytes, "") << c.name;
  }
}

TEST(CompressedInput, ReportsAFileThatCannotBeOpened) {
  temp_dir dir;
  compressed_input input;
  const std::string absent = (dir / "absent.gz").string();
  const read_problem missing = input.open(absent, compression::gzip);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->code, ENOENT);
  EXPECT_EQ(missing->path, absent);
  // The same object is opened again after a failure, so a refused open must leave it usable.
  const read_problem folder = input.open(dir.path().string(), compression::gzip);
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->code, testing::folder_as_file_code);
  std::string bytes;
  const read_problem unread = read_compressed_file({absent, compression::gzip}, bytes);
  ASSERT_TRUE(unread);
  EXPECT_EQ(unread->reason, "The specified file was not found");
}

#ifdef STAR290_WITH_BZIP2
// The decompressor's memory is kept per thread and sized per stream: streams
// of other block sizes, a stream closed on another thread than its own and
// threads reading at once must each still read back their own data.
TEST(CompressedInput, ReadsBzip2StreamsOfAnyBlockSizeOnAnyThread) {
  const auto data = sample_data(250000);
  temp_dir dir;
  // The 250000 bytes hardly compress, so they fill three blocks of 100 kB at size 1 but fit in one
  // at sizes 9 and 3. Going from 1 to 9 to 3 makes a thread need more memory and then less.
  for (int block_size : {1, 9, 3}) {
    write_bytes(dir / ("packed" + std::to_string(block_size)), bzip2_bytes(data, block_size));
  }
  const auto path = [&](int block_size) {
    return (dir / ("packed" + std::to_string(block_size))).string();
  };

  auto handed_over = std::make_unique<compressed_input>();
  std::vector<std::uint8_t> first_half(1000);
  std::thread([&] {
    ASSERT_EQ(handed_over->open(path(9), compression::bzip2), std::nullopt);
    // An ASSERT here leaves only the lambda, not the test; the comparison after the join still
    // runs.
    ASSERT_EQ(handed_over->read(first_half.data(), first_half.size()), first_half.size());
  }).join();
  // The join has ended the opening thread, so nothing else touches the input while this thread
  // reads on from byte 1000.
  EXPECT_EQ(joined(first_half, read_all(*handed_over)), data);
  handed_over.reset();  // its memory goes to this thread, its opener gone

  std::vector<std::thread> readers;
  // Sized before the threads start and never resized, so each thread writes its own element
  // without a lock.
  std::vector<std::vector<std::uint8_t>> got(6);
  for (std::size_t i = 0; i < got.size(); ++i) {
    readers.emplace_back([&, i] {
      for (int block_size : {1, 9, 3}) {
        got[i].clear();
        compressed_input input;
        // A problem converts to true. Returning leaves got[i] empty, so the comparison after the
        // joins fails.
        if (input.open(path(block_size), compression::bzip2)) return;
        got[i] = read_all(input);
        if (got[i] != data || input.corrupt()) return;
      }
    });
  }
  for (std::thread& reader : readers) reader.join();
  for (const auto& bytes : got) EXPECT_EQ(bytes, data);
}
#endif

#ifndef STAR290_WITH_BZIP2
// A build without bzip2 says so rather than calling the file damaged.
TEST(CompressedInput, ABuildWithoutBzip2SaysSo) {
  temp_dir dir;
  // These are the first bytes of a genuine bzip2 file, so the refusal cannot be blamed on the
  // contents. It comes from open, with a code of its own.
  write_bytes(dir / "z001.bz2", {'B', 'Z', 'h', '9'});
  compressed_input input;
  const read_problem refused = input.open((dir / "z001.bz2").string(), compression::bzip2);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, bzip2_not_built);
  EXPECT_EQ(refused->reason,
            "bzip2 files are not read by this build (decompress it, or recompress it with gzip)");
}
#endif

TEST(FindCompressedForm, PrefersGzipAndNeedsARegularFile) {
  temp_dir dir;
  const std::string plain = (dir / "z001").string();
  EXPECT_FALSE(find_compressed_form(plain));
  std::filesystem::create_directory(plain + ".gz");  // a folder is no file
  EXPECT_FALSE(find_compressed_form(plain));
  // An empty file is enough, since only the name and the file type count here. The .gz folder is
  // still present and must not hide the .bz2.
  write_bytes(plain + ".bz2", {});
  ASSERT_TRUE(find_compressed_form(plain));
  EXPECT_EQ(find_compressed_form(plain)->path, plain + ".bz2");
  EXPECT_EQ(find_compressed_form(plain)->kind, compression::bzip2);
  // The folder has to go before a file can take its name; with both packed forms present, gzip
  // wins.
  std::filesystem::remove(plain + ".gz");
  write_bytes(plain + ".gz", {});
  EXPECT_EQ(find_compressed_form(plain)->path, plain + ".gz");
  EXPECT_EQ(find_compressed_form(plain)->kind, compression::gzip);
}

}  // namespace
}  // namespace star290
