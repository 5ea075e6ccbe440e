// Loading a Tycho-2 text file as a list of lines.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "io/io_error.h"

namespace star290 {

// The lines of one decoded text, held in one buffer: the text with its line
// ends taken out, and where each line ends in it. A file costs its own size
// plus one offset a line, not a string a line.
class tycho_lines {
 public:
  // Goes through the lines in order; each is a view into the list's buffer,
  // valid until the list is replaced or released. A forward iterator whose
  // lines are values, so an input iterator to code written before C++20.
  class iterator {
   public:
    using iterator_concept = std::forward_iterator_tag;
    using iterator_category = std::input_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = std::string_view;

    iterator() = default;
    std::string_view operator*() const { return {text_ + begin_, *end_ - begin_}; }
    iterator& operator++() {
      begin_ = *end_++;
      return *this;
    }
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator& other) const { return end_ == other.end_; }

   private:
    friend class tycho_lines;
    iterator(const char* text, std::size_t begin, const std::size_t* end)
        : text_(text), begin_(begin), end_(end) {}

    const char* text_ = nullptr;
    std::size_t begin_ = 0;  // where the line *end_ ends starts
    const std::size_t* end_ = nullptr;
  };

  std::size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  // Line `index` (0-based, below size()).
  std::string_view operator[](std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    return {text_.data() + begin, ends_[index] - begin};
  }
  iterator begin() const { return {text_.data(), 0, ends_.data()}; }
  iterator end() const { return {text_.data(), 0, ends_.data() + ends_.size()}; }

  // Lets the text and the lines go: the list is empty and holds no memory.
  void release();

 private:
  friend bool split_tycho_text(std::string text, tycho_lines& lines);

  std::string text_;
  // The end of each line in text_, which is where the next one begins.
  std::vector<std::size_t> ends_;
};

// Splits decoded text into lines at CR LF, lone CR and lone LF; a last line
// without an end counts, a final line end adds no empty line. The byte-order
// mark (UTF-8, UTF-16 LE, UTF-16 BE, tested in this order) selects the
// decoding; without one the bytes are taken as Latin-1. Each line holds one
// byte per UTF-16 code unit of the decoded text (non-ASCII code units become
// '?'), so that columns count as in the text. The text is decoded where it
// lies, which no encoding makes longer, and becomes the list's buffer.
// Replaces `lines`; on invalid UTF-8 after the mark returns false and leaves
// `lines` empty.
bool split_tycho_text(std::string text, tycho_lines& lines);

// Replaces `lines` by the file's lines (split_tycho_text), letting the lines
// held before go first, so that one list never holds two files. When the
// file is missing, its gzip or bzip2 form (path + ".gz", ".bz2") is read
// instead; damaged compressed data fails like an unreadable file. On failure
// the list is left empty (the caller beeps and shows the error) and the
// problem names `path`.
read_problem load_tycho_file(const std::string& path, tycho_lines& lines);

}  // namespace star290
