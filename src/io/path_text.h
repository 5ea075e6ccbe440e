// Paths as the program holds them: UTF-8 text in a std::string, on Linux and
// on Windows alike. Only the file layer turns them into what the system
// takes (the UTF-16 of the wide calls on Windows), and a
// std::filesystem::path is made from that text or read back as it, never
// from the bytes of a std::string, which MinGW's library takes in the ANSI
// code page.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace star290 {

// The path of UTF-8 text, and the UTF-8 text of a path.
std::filesystem::path native_path(std::string_view utf8);
std::string path_text(const std::filesystem::path& path);

// `name` inside the folder `dir`, with the system's separator ("\" on
// Windows) unless `dir` ends in one already; an empty `dir` gives `name`.
std::string join_path(std::string_view dir, std::string_view name);

// `name` in a folder as the user typed it: the folder's text, the system's
// separator and the name, joined as they stand. An empty folder names the
// top of the file system ("/z001"), and a folder that ends in a separator
// keeps it ("u4b//z001").
std::string typed_folder_path(std::string_view folder, std::string_view name);

// Whether the system's file names cannot hold `c`, besides the path
// separators and control characters: on Windows one of : * ? " < > |, on
// Linux none.
bool reserved_in_file_names(char c);

// The path with every "/" written as the system's separator: "\" on
// Windows, where "/" is taken too but reads as a mistake; unchanged on Linux.
std::string native_separators(std::string path);

// The whole path of `path`, as messages name a folder: from the current
// folder, "." and ".." resolved, with the system's separators. On Windows a
// network path (\\server\share\db) keeps its form, and a path given in the
// \\?\ form stays exactly as given. `path` itself when it cannot be made whole.
std::string whole_path(std::string_view path);

// Whether `c` separates the parts of a path: "/", and on Windows "\" too.
bool is_path_separator(char c);

// The last part of the path: the name after its last separator.
std::string file_name_of(std::string_view path);

#ifdef _WIN32
// UTF-8 to the UTF-16 the wide calls take, and back; a byte that is not
// UTF-8 becomes U+FFFD.
std::wstring wide_text(std::string_view utf8);
std::string utf8_text(std::wstring_view wide);
#endif

// A path handed to the file layer, as UTF-8 text: from a std::string as it
// is, from a std::filesystem::path as its UTF-8 text.
class utf8_path {
 public:
  utf8_path(std::string text) : text_(std::move(text)) {}
  utf8_path(const char* text) : text_(text) {}
  utf8_path(const std::filesystem::path& path) : text_(path_text(path)) {}
  const std::string& text() const { return text_; }
  const char* c_str() const { return text_.c_str(); }

 private:
  std::string text_;
};

}  // namespace star290
