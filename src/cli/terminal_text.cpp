/*
 * Composes text that has to fit a terminal or a log and returns it as strings, without printing.
 * The progress functions build small lists of fields from a progress_view, drop the empty ones and
 * join the rest; progress_line tries ever shorter versions until one fits. Error words are put
 * together into one sentence, and mistyped names are matched by edit distance. Help text is
 * wrapped line by line, with widths counted in characters rather than bytes.
 */
#include "cli/terminal_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "io/grouped_digits.h"

namespace star290::cli {
namespace {

// Where the run stands, in full: the pass's magnitudes, the input and the
// counters, as the window's status bar names them.
std::vector<std::string> full_fields(const progress_view& view) {
  // Before the first report the list is empty, so a caller must check shown or empty() before it
  // takes front().
  if (!view.shown) return {};
  return {"Now doing magnitude: " + view.from + " to " + view.to,
          (view.zone ? "Zone: " : "File: ") + view.input,
          "Stars done: " + std::to_string(view.stars_done),
          "UC4_stars: " + std::to_string(view.uc4_stars)};
}

// The same, short: "mag 1.0 to 2.0", "z001", "12 stars".
std::vector<std::string> short_fields(const progress_view& view) {
  if (!view.shown) return {};
  return {"mag " + view.from + " to " + view.to, view.input,
          std::to_string(view.stars_done) + " stars"};
}

// Empty parts are skipped together with their gap, so an unknown time or rate leaves no hole: "a",
// "" and "b" give "a  b".
std::string joined(const std::vector<std::string>& parts) {
  std::string line;
  for (const std::string& part : parts) {
    if (part.empty()) continue;
    if (!line.empty()) line += "  ";
    line += part;
  }
  return line;
}

std::string share_text(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", share * 100.0);
  return text;
}

// The time left, once enough of the run is done to tell.
std::string time_left(const progress_view& view) {
  return view.seconds_left ? time_left_text(*view.seconds_left) : std::string();
}

std::string rate_text(const progress_view& view) {
  // No rate is known before the first report; the empty text makes joined and dated_progress_line
  // leave the field out.
  if (view.stars_per_second <= 0.0) return {};
  return grouped_digits(std::llround(view.stars_per_second)) + " stars/s";
}

}  // namespace

std::string progress_line(const progress_view& view, std::size_t width) {
  // The test keeps a width of 0 from wrapping around to a huge unsigned number.
  const std::size_t room = width > 1 ? width - 1 : 0;
  const std::vector<std::string> fields = full_fields(view);
  const std::string share = share_text(view.share);
  const std::string left = time_left(view);
  const std::string rate = rate_text(view);
  const std::vector<std::string> shortened = short_fields(view);
  // Takes the parts by value, so the same field list can serve several candidates.
  const auto with = [](std::vector<std::string> parts, std::initializer_list<std::string> more) {
    parts.insert(parts.end(), more);
    return joined(parts);
  };
  // From the most to the least detail; the first that fits is shown.
  const std::string candidates[] = {
      with(fields, {share, left, rate}),
      with(shortened, {share, left, rate}),
      with(shortened, {share, left}),
      with({shortened.empty() ? std::string() : shortened.front()}, {share, left}),
      joined({share, left}),
  };
  for (const std::string& line : candidates) {
    // size() counts bytes, so a name with multi-byte characters may cause a shorter version to be
    // chosen, but not a line that is too wide.
    if (line.size() <= room) return line;
  }
  // Not even the share and the time left fit, so that last candidate is cut off.
  return candidates[4].substr(0, room);
}

std::string dated_progress_line(const progress_view& view, const std::string& stamp) {
  std::string line = stamp + " " + share_text(view.share) + " done";
  if (const std::string left = time_left(view); !left.empty()) line += ", " + left;
  // Before the first pass the pass is 0 and this part is left out. The magnitudes need shown as
  // well, because front() on the empty list would be undefined.
  if (view.pass > 0) {
    line += ", pass " + std::to_string(view.pass) + " of " + std::to_string(view.passes);
    if (view.shown) line += ", " + full_fields(view).front();
  }
  if (const std::string rate = rate_text(view); !rate.empty()) line += ", " + rate;
  return line;
}

write_place_hints chosen_with(const std::string& option) {
  const std::string with = option.empty() ? std::string() : " with " + option;
  return {"choose another folder" + with, "choose a folder you may write to" + with};
}

std::string io_error_report(const io_error& error, const write_place_hints& place) {
  return error_report(words_for(error, place));
}

std::string error_report(const error_words& words) {
  // Without a path there is no sentence to build, so the reason and the hint are dropped too.
  if (words.path.empty()) return error_box_text(words.text);
  std::string report = words.doing + " " + words.path + ": " + words.text;
  if (!words.reason.empty()) report += " (" + words.reason + ")";
  if (!words.hint.empty()) report += "; " + words.hint;
  return error_box_text(report);
}

}  // namespace star290::cli

namespace star290::cli {

// Starting at 3 with a strict comparison accepts at most two edits, and the first of equally close
// candidates wins. "quite" is two replacements away from "quiet" and finds it.
std::string nearest_name(const std::string& typed, const std::vector<std::string>& candidates) {
  std::string best;
  std::size_t best_distance = 3;
  for (const std::string& candidate : candidates) {
    // Levenshtein distance, one row at a time.
    std::vector<std::size_t> row(candidate.size() + 1);
    // Row 0: turning an empty text into the first j characters takes j insertions.
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= typed.size(); ++i) {
      // Holds the value up and to the left, which the single row would otherwise have overwritten
      // by the time it is needed.
      std::size_t diagonal = row[0];
      row[0] = i;
      for (std::size_t j = 1; j <= candidate.size(); ++j) {
        const std::size_t above = row[j];
        row[j] = std::min(
            {row[j] + 1, row[j - 1] + 1, diagonal + (typed[i - 1] == candidate[j - 1] ? 0 : 1)});
        diagonal = above;
      }
    }
    std::size_t distance = row.back();
    // A typed beginning counts as one edit at most: "out" is seven insertions away from
    // "output-dir" but gets distance 1. An exact match keeps its 0 and still wins.
    if (typed.size() >= 2 && candidate.starts_with(typed))
      distance = std::min<std::size_t>(distance, 1);
    if (distance < best_distance) {
      best_distance = distance;
      best = candidate;
    }
  }
  return best;
}

// In UTF-8 the bytes after the first of a character have the form 10xxxxxx; leaving them out
// counts each character once, so the three bytes of an en dash count as 1.
std::size_t character_count(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

namespace {

// The column a wrapped line goes on under: where the text after the first
// gap of two blanks or more begins (an option's description), else where the
// line's own text begins.
std::size_t continuation_column(const std::string& line) {
  // In "  --quiet  no progress" the text starts at 2, the gap at 9 and the description at 11, so
  // 11 is returned. Blanks at the end of a line are no such gap; the line's own indent is used
  // then.
  const std::size_t text = line.find_first_not_of(' ');
  if (text == std::string::npos) return 0;
  const std::size_t gap = line.find("  ", text);
  if (gap != std::string::npos) {
    const std::size_t after = line.find_first_not_of(' ', gap);
    if (after != std::string::npos) return character_count(line.substr(0, after));
  }
  return text;
}

// Appends the line to out without a final line break, which is left to the caller. With room 19, "
// --quiet  no progress display" has its indent of 11 cut to 19 / 2 = 9; "progress" would reach
// column 22 and moves to a second line, "display" to a third.
void wrap_line(const std::string& line, std::size_t room, std::string& out) {
  if (character_count(line) <= room) {
    out += line;
    return;
  }
  const std::size_t indent = std::min(continuation_column(line), room / 2);
  std::string current;
  std::size_t current_width = 0;
  bool continued = false;  // a wrapped line that holds its indent alone
  const auto flush = [&] {
    out += current;
    out += '\n';
    current.assign(indent, ' ');
    current_width = indent;
    continued = true;
  };
  // Words, each with the blanks before it; the line's own indent stays.
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t word_start = line.find_first_not_of(' ', at);
    if (word_start == std::string::npos) break;
    std::size_t word_end = line.find(' ', word_start);
    if (word_end == std::string::npos) word_end = line.size();
    const std::string blanks = line.substr(at, word_start - at);
    const std::string word = line.substr(word_start, word_end - word_start);
    const std::size_t width = character_count(word);
    // A line is never broken before its first word or straight after a break, so a word wider than
    // the room stands alone and runs over instead of producing empty lines.
    if (!continued && current_width > 0 && current_width + blanks.size() + width > room) flush();
    // The blanks before the word are dropped here, since the indent replaces them.
    if (continued) {
      current += word;
      current_width += width;
      continued = false;
    } else {
      current += blanks + word;
      current_width += blanks.size() + width;
    }
    at = word_end;
  }
  out += current;
}

}  // namespace

std::string wrapped_help(const std::string& text, std::size_t width) {
  // Below 21 columns the room stays at 19, so a very narrow or unknown width does not break the
  // text into single words.
  const std::size_t room = width > 20 ? width - 1 : 19;
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    const bool last = end == std::string::npos;
    if (last) end = text.size();
    wrap_line(text.substr(at, end - at), room, out);
    if (!last) out += '\n';
    // After the last line this lies past the end of the text and ends the loop; a final line break
    // in the text is kept without an extra empty line.
    at = end + 1;
  }
  return out;
}

}  // namespace star290::cli
