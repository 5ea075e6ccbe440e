/*
 * Collects what the inputs failed to give and later puts it into words. Both note functions go
 * through entry, which finds or appends the one record for a kind, catalogue and input, so a loss
 * met again in a later pass updates its record. loss_report and lack_summary work only on the list
 * handed to them: the first sorts it into groups and writes sentences, the second adds it up into
 * a single phrase.
 */
#include "run/input_losses.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <tuple>

#include "io/error_words.h"
#include "io/grouped_digits.h"
#include "io/path_text.h"
#include "tycho2/tycho2_catalogue.h"
#include "ucac4/ucac4_catalogue.h"

namespace star290 {
namespace {

// Whether two inputs of one catalogue are named alike, so that a range may
// join them: never a supplement and a main Tycho-2 file.
bool named_alike(const input_loss& a, const input_loss& b) {
  return a.catalogue == catalogue_id::ucac4 ||
         tycho2_input_kind(static_cast<std::size_t>(a.input)) ==
             tycho2_input_kind(static_cast<std::size_t>(b.input));
}

// The count of the catalogue's inputs.
std::size_t inputs_of(catalogue_id catalogue) {
  return (catalogue == catalogue_id::ucac4 ? ucac4_catalogue() : tycho2_catalogue()).inputs.size();
}

// The order of the tests decides: damage part way wins whatever the error code. ENOENT means
// missing only while read_path is empty; with a read_path set, the same code counts as unreadable.
loss_kind kind_of(const input_problem& problem) {
  if (problem.part_way) return loss_kind::damaged_part_way;
  if (problem.code == ENOENT && problem.read_path.empty()) return loss_kind::missing;
  return loss_kind::unreadable;
}

std::string folder_of(const std::string& path) {
  return path_text(native_path(path).parent_path());
}

// "1 file", "2 files".
std::string counted(std::int64_t n, const std::string& one, const std::string& many) {
  return grouped_digits(n) + " " + (n == 1 ? one : many);
}

std::string files_of(catalogue_id catalogue, std::int64_t n) {
  return catalogue == catalogue_id::ucac4 ? counted(n, "UCAC4 zone file", "UCAC4 zone files")
                                          : counted(n, "Tycho-2 file", "Tycho-2 files");
}

// The names of the losses, sorted by input, with runs of neighbouring
// inputs named alike folded into "first-last".
std::string folded_names(std::vector<const input_loss*> losses, std::string_view dash) {
  // Losses come in the order they were met, and the folding below compares neighbours only, so
  // they must be sorted first. The vector is a copy, which leaves the caller's group as it was.
  std::sort(losses.begin(), losses.end(),
            [](const input_loss* a, const input_loss* b) { return a->input < b->input; });
  std::string out;
  for (std::size_t i = 0; i < losses.size();) {
    std::size_t j = i;
    // Moves j to the last input of the run that starts at i. A gap in the numbers ends the run,
    // and so does a change between differently named Tycho-2 inputs.
    while (j + 1 < losses.size() && losses[j + 1]->input == losses[j]->input + 1 &&
           named_alike(*losses[j], *losses[j + 1]))
      ++j;
    if (!out.empty()) out += ", ";
    out += file_name_of(losses[i]->path);
    if (j > i) {
      // Two neighbours are listed singly; only three or more become a range. With "-" as dash,
      // UCAC4 inputs 299, 300, 302, 303 and 304 give "z300, z301, z303-z305".
      out += j == i + 1 ? std::string(", ") : std::string(dash);
      out += file_name_of(losses[j]->path);
    }
    i = j + 1;
  }
  return out;
}

// Why a file could not be read: the error's own text, and the plain words
// for it where they add to it ("I/O error 21: it is a folder").
std::string unreadable_reason(const input_loss& loss) {
  // Code 0 stands for contents at fault, with no system error to explain, so the reason is used
  // alone; EBADMSG is treated the same way.
  if (loss.code == 0 || loss.code == EBADMSG) return loss.reason;
  const error_words words =
      words_for(io_error(loss.code, loss.reason, loss.path, file_action::reading), {});
  return words.reason.empty() ? loss.reason : loss.reason + ": " + words.reason;
}

// The losses of one kind, grouped by catalogue, folder and (for unreadable
// files) reason, in the order of the catalogues and folders.
using group_key = std::tuple<catalogue_id, std::string, std::string>;
// The groups hold pointers into `losses`, so that vector must outlive the map and stay unchanged.
// For kinds other than unreadable the reason in the key is empty, and grouping is by catalogue and
// folder alone.
std::map<group_key, std::vector<const input_loss*>> grouped(const std::vector<input_loss>& losses,
                                                            loss_kind kind) {
  std::map<group_key, std::vector<const input_loss*>> groups;
  for (const input_loss& loss : losses) {
    if (loss.kind != kind) continue;
    const std::string reason =
        kind == loss_kind::unreadable ? unreadable_reason(loss) : std::string();
    groups[{loss.catalogue, folder_of(loss.path), reason}].push_back(&loss);
  }
  return groups;
}

}  // namespace

// The reference points into entries_, and a later call that appends may move the entries. Fill it
// in before asking for another.
input_loss& input_losses::entry(loss_kind kind, catalogue_id catalogue, int input) {
  for (input_loss& loss : entries_) {
    if (loss.kind == kind && loss.catalogue == catalogue && loss.input == input) return loss;
  }
  input_loss& added = entries_.emplace_back();
  added.kind = kind;
  added.catalogue = catalogue;
  added.input = input;
  return added;
}

void input_losses::note_problem(catalogue_id catalogue, int input, std::string_view name,
                                const input_problem& problem, std::int64_t stars_written) {
  input_loss& loss = entry(kind_of(problem), catalogue, input);
  loss.name = name;
  loss.path = problem.file();
  loss.code = problem.code;
  loss.reason = problem.reason;
  // The other fields take the latest values, but the stars add up over the passes: 1,000 in one
  // pass and 400 in the next give 1,400.
  loss.stars_kept += stars_written;
}

void input_losses::note_shortfall(catalogue_id catalogue, int input, std::string_view name,
                                  std::string_view path, const read_shortfall& shortfall) {
  // The two shortfalls are independent, so one input can get two entries. Their figures are
  // assigned, not added, because reading the same file again would count the same bytes or lines
  // twice.
  if (shortfall.bytes_left_out > 0) {
    input_loss& loss = entry(loss_kind::cut_record, catalogue, input);
    loss.name = name;
    loss.path = path;
    loss.bytes_left_out = shortfall.bytes_left_out;
  }
  if (shortfall.unusable_lines > 0) {
    input_loss& loss = entry(loss_kind::unusable_lines, catalogue, input);
    loss.name = name;
    loss.path = path;
    loss.unusable_lines = shortfall.unusable_lines;
    loss.first_unusable_line = shortfall.first_unusable_line;
  }
}

std::vector<std::string> loss_report(const std::vector<input_loss>& losses, std::string_view dash) {
  std::vector<std::string> lines;
  // The verb follows the number missing, the noun the size of the whole catalogue. Files missing
  // from two folders give two lines, each counted against that full size.
  for (const auto& [key, group] : grouped(losses, loss_kind::missing)) {
    const auto& [catalogue, folder, reason] = key;
    lines.push_back(grouped_digits(static_cast<std::int64_t>(group.size())) + " of " +
                    files_of(catalogue, static_cast<std::int64_t>(inputs_of(catalogue))) +
                    (group.size() == 1 ? " is" : " are") + " missing from " + folder + ": " +
                    folded_names(group, dash));
  }
  for (const auto& [key, group] : grouped(losses, loss_kind::unreadable)) {
    const auto& [catalogue, folder, reason] = key;
    lines.push_back(files_of(catalogue, static_cast<std::int64_t>(group.size())) + " in " + folder +
                    " cannot be read (" + reason + "): " + folded_names(group, dash));
  }
  // These are not grouped, since each file has its own reason and star count.
  for (const input_loss& loss : losses) {
    if (loss.kind != loss_kind::damaged_part_way) continue;
    lines.push_back(loss.path + " is damaged part way (" + loss.reason +
                    "): " + counted(loss.stars_kept, "star", "stars") +
                    " read before the damage are kept, the rest of it is lost");
  }
  // Each file is named with its own byte count, so names are not folded into ranges here. Files
  // lacking 10 and 5 bytes give 15 bytes in all.
  for (const auto& [key, group] : grouped(losses, loss_kind::cut_record)) {
    const auto& [catalogue, folder, reason] = key;
    std::int64_t bytes = 0;
    std::string each;
    for (const input_loss* loss : group) {
      bytes += loss->bytes_left_out;
      each += (each.empty() ? "" : ", ") + file_name_of(loss->path) + " (" +
              counted(loss->bytes_left_out, "byte", "bytes") + ")";
    }
    lines.push_back(files_of(catalogue, static_cast<std::int64_t>(group.size())) + " in " + folder +
                    (group.size() == 1 ? " ends" : " end") +
                    " inside a record, whose bytes are left out, " +
                    counted(bytes, "byte", "bytes") + " in all: " + each);
  }
  // All unusable lines share one sentence. The line quoted comes from the lowest input number, not
  // the first one met: 2 lines in input 7 and 1 in input 3 give 3 lines in 2 files, quoting input
  // 3.
  std::int64_t unusable = 0;
  std::int64_t files = 0;
  const input_loss* first = nullptr;
  for (const input_loss& loss : losses) {
    if (loss.kind != loss_kind::unusable_lines) continue;
    unusable += loss.unusable_lines;
    ++files;
    if (first == nullptr || loss.input < first->input) first = &loss;
  }
  if (first != nullptr) {
    lines.push_back(counted(unusable, "Tycho-2 line", "Tycho-2 lines") + " in " +
                    counted(files, "file", "files") +
                    (unusable == 1 ? " has fields that cannot be read and is"
                                   : " have fields that cannot be read and are") +
                    " left out; the first is line " + grouped_digits(first->first_unusable_line) +
                    " of " + first->path);
  }
  return lines;
}

// Four of the kinds are counted by entry, but unusable lines by the lines themselves.
std::string lack_summary(const std::vector<input_loss>& losses) {
  std::int64_t missing = 0;
  std::int64_t unreadable = 0;
  std::int64_t part_way = 0;
  std::int64_t cut = 0;
  std::int64_t unusable = 0;
  for (const input_loss& loss : losses) {
    switch (loss.kind) {
      case loss_kind::missing:
        ++missing;
        break;
      case loss_kind::unreadable:
        ++unreadable;
        break;
      case loss_kind::damaged_part_way:
        ++part_way;
        break;
      case loss_kind::cut_record:
        ++cut;
        break;
      case loss_kind::unusable_lines:
        unusable += loss.unusable_lines;
        break;
    }
  }
  std::vector<std::string> parts;
  // With both present there are at least two files, so the shared noun can stay plural.
  if (missing > 0 && unreadable > 0) {
    parts.push_back(grouped_digits(missing) + " missing and " + grouped_digits(unreadable) +
                    " unreadable input files");
  } else if (missing > 0) {
    parts.push_back(counted(missing, "missing input file", "missing input files"));
  } else if (unreadable > 0) {
    parts.push_back(counted(unreadable, "unreadable input file", "unreadable input files"));
  }
  if (part_way > 0) {
    parts.push_back("the damaged part of " +
                    counted(part_way, "compressed file", "compressed files"));
  }
  if (cut > 0) parts.push_back(counted(cut, "record cut short", "records cut short"));
  if (unusable > 0) {
    parts.push_back(counted(unusable, "unusable Tycho-2 line", "unusable Tycho-2 lines"));
  }
  // Returns before the opening words are added, so that no losses give an empty string.
  if (parts.empty()) return {};
  std::string text = "the stars of ";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // The last part is joined with "and", earlier ones with commas: "a, b and c", or "a and b" for
    // two.
    if (i > 0) text += i + 1 == parts.size() ? " and " : ", ";
    text += parts[i];
  }
  return text;
}

}  // namespace star290
