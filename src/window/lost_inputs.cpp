#include "window/lost_inputs.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "io/path_text.h"
#include "numbers/readable.h"

namespace star290::window {
namespace {

constexpr int ucac4_zone_count = 900;
constexpr int tycho2_file_count = 22;
constexpr int tycho2_supplements = 2;  // suppl_1.dat and suppl_2.dat come first
// Inputs named with their reasons, one by one, before the rest are counted.
constexpr std::size_t named_with_reasons = 5;

const char* const en_dash = "\u2013";

loss_kind kind_of_skip(skip_reason why) {
  switch (why) {
    case skip_reason::missing:
      return loss_kind::missing;
    case skip_reason::unreadable:
      return loss_kind::unreadable;
    case skip_reason::damaged:
      break;
  }
  return loss_kind::damaged;
}

// The inputs' names in sweep order, runs folded: "z300–z900",
// "suppl_2.dat, tyc2.dat.03–tyc2.dat.05".
std::string folded_names(catalogue_id catalogue, std::vector<int> inputs) {
  std::sort(inputs.begin(), inputs.end());
  if (catalogue == catalogue_id::ucac4) {
    for (int& input : inputs) ++input;  // zone numbers
    return folded_numbers(inputs, "z%03d", en_dash);
  }
  std::string names;
  std::vector<int> main_files;
  for (const int input : inputs) {
    if (input < tycho2_supplements) {
      names +=
          (names.empty() ? "" : ", ") + std::string("suppl_") + std::to_string(input + 1) + ".dat";
    } else {
      main_files.push_back(input - tycho2_supplements);
    }
  }
  const std::string main = folded_numbers(main_files, "tyc2.dat.%02d", en_dash);
  if (!main.empty() && !names.empty()) names += ", ";
  names += main;
  return names;
}

std::string what_files(catalogue_id catalogue, std::size_t count) {
  const char* what = catalogue == catalogue_id::ucac4 ? "UCAC4 zone file" : "Tycho-2 file";
  return std::to_string(count) + " " + what + (count == 1 ? "" : "s");
}

// "601 UCAC4 zone files are missing from /data/u4b", "1 Tycho-2 file in
// /data/t is damaged".
std::string line_start(catalogue_id catalogue, loss_kind kind, std::size_t count,
                       const std::string& folder) {
  const std::string files = what_files(catalogue, count);
  const char* is = count == 1 ? "is" : "are";
  switch (kind) {
    case loss_kind::missing:
      return files + " " + is + " missing from " + folder;
    case loss_kind::unreadable:
      return files + " in " + folder + " could not be read";
    case loss_kind::damaged:
      break;
  }
  return files + " in " + folder + " " + is + " damaged";
}

}  // namespace

void lost_inputs::add(const input_skipped& event) {
  const std::string path(event.path);
  if (lost_.count(path) != 0) return;
  lost_input lost;
  lost.catalogue = event.catalogue;
  lost.input = event.input;
  lost.name = std::string(event.name);
  std::string folder = path.substr(0, path.size() - file_name_of(path).size());
  while (folder.size() > 1 && is_path_separator(folder.back())) folder.pop_back();
  lost.folder = folder;
  lost.kind = kind_of_skip(event.why);
  lost.reason = std::string(event.reason);
  lost_.emplace(path, std::move(lost));
}

box_text lost_inputs::summary() const {
  // One line for each catalogue, kind and folder, in sweep order.
  using line_key = std::tuple<catalogue_id, loss_kind, std::string>;
  std::map<line_key, std::vector<const lost_input*>> lines;
  std::map<catalogue_id, std::size_t> per_catalogue;
  for (const auto& [path, lost] : lost_) {
    lines[{lost.catalogue, lost.kind, lost.folder}].push_back(&lost);
    ++per_catalogue[lost.catalogue];
  }

  box_text box;
  box.caption = "Incomplete database";
  box.icon = message_icon::warning;
  std::string counts;
  for (const auto& [catalogue, count] : per_catalogue) {
    const int of = catalogue == catalogue_id::ucac4 ? ucac4_zone_count : tycho2_file_count;
    if (!counts.empty()) counts += " and ";
    const std::string files =
        catalogue == catalogue_id::ucac4 ? " UCAC4 zone files" : " Tycho-2 files";
    counts += std::to_string(count) + " of " + std::to_string(of) + files;
  }
  box.text = counts + " could not be used: the database lacks their stars.";

  for (const auto& [key, inputs] : lines) {
    const auto& [catalogue, kind, folder] = key;
    std::string line = line_start(catalogue, kind, inputs.size(), folder) + ": ";
    if (kind == loss_kind::missing) {
      std::vector<int> numbers;
      for (const lost_input* lost : inputs) numbers.push_back(lost->input);
      line += folded_names(catalogue, numbers);
    } else {
      std::vector<const lost_input*> sorted = inputs;
      std::sort(sorted.begin(), sorted.end(),
                [](const lost_input* a, const lost_input* b) { return a->input < b->input; });
      for (std::size_t i = 0; i < sorted.size() && i < named_with_reasons; ++i) {
        if (i > 0) line += "; ";
        line += sorted[i]->name + " (" + sorted[i]->reason + ")";
      }
      if (sorted.size() > named_with_reasons)
        line += "; and " + std::to_string(sorted.size() - named_with_reasons) + " more";
    }
    if (!box.details.empty()) box.details += "\n";
    box.details += line + ".";
  }
  return box;
}

}  // namespace star290::window
