/*
 * Checks how catalogue text is cut into lines and how a file is loaded into the same kind of list.
 * The splitting tests feed byte strings straight to split_tycho_text and cover line ends,
 * encodings chosen by a byte-order mark, and the '?' that replaces characters outside ASCII. The
 * loading tests go through real files and also compare the problem that is reported. Lists often
 * hold lines before a call, because a call must replace them, or leave the list empty when it
 * fails.
 */
#include "tycho2/tycho_file.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/temp_dir.h"

namespace star290 {
namespace {

using testing::temp_dir;
using lines_t = std::vector<std::string>;

// The lines of a list as strings, read by index; going through the list
// gives the same.
lines_t strings(const tycho_lines& lines) {
  lines_t by_index;
  for (std::size_t i = 0; i < lines.size(); ++i) by_index.emplace_back(lines[i]);
  EXPECT_EQ(lines_t(lines.begin(), lines.end()), by_index);
  return by_index;
}

// bytes is a std::string because UTF-16 texts contain zero bytes, at which a C string would end.
struct split_case {
  const char* name;
  std::string bytes;
  lines_t lines;
};

// A text as UTF-16 code units, with its byte-order mark.
std::string utf16(std::u16string_view text, bool little_endian) {
  std::string bytes = little_endian ? "\xFF\xFE" : "\xFE\xFF";
  // Bytes are split off by value, so the result does not depend on the byte order of the host: 'a'
  // becomes 61 00 in little endian and 00 61 in big endian.
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += little_endian ? low : high;
    bytes += little_endian ? high : low;
  }
  return bytes;
}

TEST(SplitTychoText, LineEndsAndEncodings) {
  const split_case cases[] = {
      {"empty", "", {}},
      {"LF", "a\nb\n", {"a", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"lone CR", "a\rb\r", {"a", "b"}},
      {"last line without end", "a\nbc", {"a", "bc"}},
      {"empty lines kept", "\na\n\r\nb\r\rc", {"", "a", "", "b", "", "c"}},
      {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
      {"single line end", "\r\n", {""}},
      {"Latin-1 without mark", "caf\xE9 1\n\xC3\xA9", {"caf? 1", "??"}},
      {"UTF-8 mark dropped",
       "\xEF\xBB\xBF"
       "a\r\nb",
       {"a", "b"}},
      {"UTF-8 mark only", "\xEF\xBB\xBF", {}},
      {"UTF-8 one unit per character",
       "\xEF\xBB\xBF\xC3\xA9"
       "1 \xE2\x82\xAC"
       "2",
       {"?1 ?2"}},
      {"UTF-8 beyond U+FFFF is two units",
       "\xEF\xBB\xBF\xF0\x9F\x98\x80"
       "3",
       {"??3"}},
      {"incomplete UTF-8 mark",
       "\xEF\xBB"
       "a",
       {"??a"}},
      {"UTF-16 LE", utf16(u"a\r\nb\u00E9 7\rc", true), {"a", "b? 7", "c"}},
      {"UTF-16 BE", utf16(u"a\nb\u20AC 7\n", false), {"a", "b? 7"}},
      {"UTF-16 odd trailing byte", utf16(u"ab", true) + "c", {"ab"}},
      {"UTF-16 unit 0x0A0D is no line end", utf16(u"a\u0A0Db", true), {"a?b"}},
      {"UTF-8 lines after shorter characters",
       "\xEF\xBB\xBF\xF0\x9F\x98\x80"
       "ab\r\n\xC3\xA9\rcd\n\xE2\x82\xAC",
       {"??ab", "?", "cd", "?"}},
  };
  // One list serves all cases and starts with two old lines, so even the first case, which expects
  // no lines, shows that former contents are dropped.
  tycho_lines lines;
  ASSERT_TRUE(split_tycho_text("left\nover", lines));
  for (const split_case& c : cases) {
    EXPECT_TRUE(split_tycho_text(c.bytes, lines)) << c.name;
    EXPECT_EQ(strings(lines), c.lines) << c.name;
  }
}

// Lines of every length up to a block and a half of the scan, so that a line
// end or a character to replace falls at every place in a block, and the
// text after each has to move down by one to three bytes.
TEST(SplitTychoText, LineEndsAtEveryPlaceOfAWord) {
  for (const char* end : {"\n", "\r", "\r\n"}) {
    for (const char* mark : {"", "\xEF\xBB\xBF"}) {
      // FF is not valid after the UTF-8 mark, so a two-byte character stands in there. Either way
      // a single '?' is expected.
      const std::string other = *mark == '\0' ? "\xFF" : "\xC3\xA9";
      // With k = 2 the lines are "aa", "bb?cc" and "aa"; with k = 0 they are just "" and "?".
      for (std::size_t k = 0; k <= 24; ++k) {
        const std::string a(k, 'a');
        const std::string b(k, 'b');
        const std::string c(k, 'c');
        // The last line has no end, and is no line at all when empty.
        lines_t expected{a, b + "?" + c};
        if (k > 0) expected.push_back(a);
        tycho_lines lines;
        ASSERT_TRUE(split_tycho_text(mark + a + end + b + other + c + end + a, lines));
        EXPECT_EQ(strings(lines), expected) << k << " " << (*mark != '\0');
      }
    }
  }
}

TEST(SplitTychoText, InvalidUtf8AfterMarkFails) {
  // Each text begins with the mark. Without it the same bytes would be replaced one by one and the
  // split would succeed.
  const char* const cases[] = {
      "\xEF\xBB\xBF"
      "a\n\xC3(",                      // lead byte without continuation
      "\xEF\xBB\xBF\xC0\x80",          // overlong
      "\xEF\xBB\xBF\xED\xA0\x80",      // encoded surrogate
      "\xEF\xBB\xBF\xF4\x90\x80\x80",  // beyond U+10FFFF
      "\xEF\xBB\xBF"
      "a\xE2\x82",         // cut short at the end
      "\xEF\xBB\xBF\x80",  // stray continuation byte
  };
  for (const char* bytes : cases) {
    tycho_lines lines;
    // Filled first, so that the check for an empty list shows the failure cleared it.
    ASSERT_TRUE(split_tycho_text("left\nover", lines));
    EXPECT_FALSE(split_tycho_text(bytes, lines)) << bytes;
    EXPECT_TRUE(lines.empty()) << bytes;
  }
}

TEST(LoadTychoFile, ReadsRealCatalogueLines) {
  const std::string path = (testing::test_data_dir() / "tyc2.dat.00.head").string();
  tycho_lines lines;
  // A read_problem tests true when something went wrong, so ASSERT_FALSE means the file was read.
  const read_problem problem = load_tycho_file(path, lines);
  ASSERT_FALSE(problem) << problem->reason;
  ASSERT_EQ(lines.size(), 20u);
  for (const std::string_view line : lines) EXPECT_EQ(line.size(), 206u);
  EXPECT_EQ(lines[0].substr(0, 12), "0001 00008 1");
  EXPECT_EQ(lines[19].substr(0, 4), "0001");
}

TEST(LoadTychoFile, ReplacesEarlierLines) {
  temp_dir dir;
  testing::write_text(dir / "a.dat", "one\r\ntwo\r\n");
  testing::write_text(dir / "empty.dat", "");
  tycho_lines lines;
  ASSERT_FALSE(load_tycho_file((dir / "a.dat").string(), lines));
  EXPECT_EQ(strings(lines), (lines_t{"one", "two"}));
  // An empty file is no error, but it must still clear the two lines of the file before.
  ASSERT_FALSE(load_tycho_file((dir / "empty.dat").string(), lines));
  EXPECT_TRUE(lines.empty());
}

TEST(LoadTychoFile, FailureLeavesAnEmptyList) {
  temp_dir dir;
  testing::write_text(dir / "bad.dat",
                      "\xEF\xBB\xBF"
                      "0001\n\xFF\n");
  struct failing {
    std::string path;
    std::string error;
  };
  // In bad.dat the first line is valid and the FF on the second is not; the valid line must not
  // remain in the list either.
  const failing cases[] = {
      {(dir / "missing.dat").string(), "The specified file was not found"},
      {(dir / "bad.dat").string(), "Invalid UTF-8 text"},
      {dir.path().string(), testing::folder_as_file_text},  // a folder
  };
  for (const failing& c : cases) {
    tycho_lines lines;
    ASSERT_TRUE(split_tycho_text("from the file\nbefore", lines));
    const read_problem problem = load_tycho_file(c.path, lines);
    ASSERT_TRUE(problem) << c.path;
    EXPECT_EQ(problem->reason, c.error) << c.path;
    EXPECT_EQ(problem->path, c.path);
    EXPECT_TRUE(lines.empty()) << c.path;
  }
}

}  // namespace
}  // namespace star290
