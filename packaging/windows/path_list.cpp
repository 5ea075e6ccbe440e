/*
 * Edits a semicolon-separated folder list held in one string. Both edits split it into views,
 * compare each entry with the folder in a trimmed, case-folded form, and build the result from the
 * text as written.
 */
#include "path_list.h"

#include <vector>

namespace star290::setup {
namespace {

wchar_t folded(wchar_t c) {
  return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

// The quotes go first, so that a separator just inside them is reached too: "C:\Tools\" with its
// quotes becomes C:\Tools.
std::wstring_view trimmed(std::wstring_view text) {
  if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"')
    text = text.substr(1, text.size() - 2);
  while (!text.empty() && (text.back() == L'\\' || text.back() == L'/')) text.remove_suffix(1);
  return text;
}

// The views point into the text behind `list`, which must outlive them. Empty entries count: a;;b
// gives three, an empty list one.
std::vector<std::wstring_view> entries_of(std::wstring_view list) {
  std::vector<std::wstring_view> entries;
  for (std::size_t start = 0;;) {
    const std::size_t end = list.find(L';', start);
    entries.push_back(list.substr(start, end == std::wstring_view::npos ? end : end - start));
    if (end == std::wstring_view::npos) return entries;
    start = end + 1;
  }
}

}  // namespace

bool names_folder(std::wstring_view entry, std::wstring_view dir) {
  entry = trimmed(entry);
  dir = trimmed(dir);
  // An empty entry never matches, so stray separators survive a removal.
  if (entry.empty() || entry.size() != dir.size()) return false;
  for (std::size_t i = 0; i < entry.size(); ++i) {
    if (folded(entry[i]) != folded(dir[i])) return false;
  }
  return true;
}

std::wstring with_entry(std::wstring_view list, std::wstring_view dir) {
  for (const std::wstring_view entry : entries_of(list)) {
    if (names_folder(entry, dir)) return std::wstring(list);
  }
  // A list that ends in a separator keeps its end, so taking the entry out
  // again gives back the very list.
  std::wstring added(list);
  if (added.empty()) return std::wstring(dir);
  if (added.back() == L';') {
    added += dir;
    added += L';';
  } else {
    added += L';';
    added += dir;
  }
  return added;
}

std::wstring without_entry(std::wstring_view list, std::wstring_view dir) {
  std::wstring kept;
  bool first = true;
  for (const std::wstring_view entry : entries_of(list)) {
    if (names_folder(entry, dir)) continue;
    // A flag, not kept.empty(): in ;a the first entry kept is empty, and its separator would be
    // lost.
    if (!first) kept += L';';
    kept += entry;
    first = false;
  }
  return kept;
}

}  // namespace star290::setup
