// The entries of a PATH-like list ("C:\Windows;C:\Program Files\star290"),
// added and taken out the way star290's installer does it: one folder at a
// time, every other entry kept exactly as it was written.
#pragma once

#include <string>
#include <string_view>

namespace star290::setup {

// Whether the entry `entry` names the folder `dir`: compared ignoring the
// case of ASCII letters, the quotes around the entry and a separator at its
// end, as Windows looks a program up.
bool names_folder(std::wstring_view entry, std::wstring_view dir);

// `list` with `dir` added at its end, or `list` as it is when an entry
// names `dir` already.
std::wstring with_entry(std::wstring_view list, std::wstring_view dir);

// `list` without the entries that name `dir`, every other entry and
// separator left as it was.
std::wstring without_entry(std::wstring_view list, std::wstring_view dir);

}  // namespace star290::setup
