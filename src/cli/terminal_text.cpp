#include "cli/terminal_text.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli/grouped_digits.h"
#include "io/input_file.h"
#include "io/path_text.h"

namespace star290::cli {
namespace {

namespace fs = std::filesystem;

// Where the run stands, in full: the pass's magnitudes, the input and the
// counters, as the window's status bar names them.
std::vector<std::string> full_fields(const progress_view& view) {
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
  if (view.share < 0.001 || view.elapsed < 2.0 || view.share >= 1.0) return {};
  return duration_text(view.elapsed / view.share - view.elapsed) + " left";
}

std::string rate_text(const progress_view& view) {
  if (view.stars_per_second <= 0.0) return {};
  return grouped_digits(std::llround(view.stars_per_second)) + " stars/s";
}

std::string folder_of(const fs::path& path) {
  const fs::path parent = path.parent_path();
  return parent.empty() ? "." : path_text(parent);
}

bool same_folder(const fs::path& a, const fs::path& b) {
  const auto norm = [](const fs::path& p) {
    fs::path n = fs::absolute(p.empty() ? fs::path(".") : p).lexically_normal();
    if (!n.has_filename() && n.has_parent_path() && n != n.root_path()) n = n.parent_path();
    return n;
  };
  return norm(a) == norm(b);
}

}  // namespace

std::string duration_text(double seconds) {
  const long total = std::lround(std::max(seconds, 0.0));
  char text[32];
  if (total >= 3600)
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  else
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  return text;
}

std::string progress_line(const progress_view& view, std::size_t width) {
  const std::size_t room = width > 1 ? width - 1 : 0;
  const std::vector<std::string> fields = full_fields(view);
  const std::string share = share_text(view.share);
  const std::string left = time_left(view);
  const std::string rate = rate_text(view);
  const std::vector<std::string> shortened = short_fields(view);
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
    if (line.size() <= room) return line;
  }
  return candidates[4].substr(0, room);
}

std::string dated_progress_line(const progress_view& view, const std::string& stamp) {
  std::string line = stamp + " " + share_text(view.share) + " done";
  if (const std::string left = time_left(view); !left.empty()) line += ", " + left;
  if (view.pass > 0) {
    line += ", pass " + std::to_string(view.pass) + " of " + std::to_string(view.passes);
    if (view.shown) line += ", " + full_fields(view).front();
  }
  if (const std::string rate = rate_text(view); !rate.empty()) line += ", " + rate;
  return line;
}

std::string folded_numbers(const std::vector<int>& sorted_numbers, const char* format,
                           const std::string& dash) {
  const auto name = [format](int n) {
    char text[32];
    std::snprintf(text, sizeof text, format, n);
    return std::string(text);
  };
  std::string out;
  for (std::size_t i = 0; i < sorted_numbers.size();) {
    std::size_t j = i;
    while (j + 1 < sorted_numbers.size() && sorted_numbers[j + 1] == sorted_numbers[j] + 1) ++j;
    if (!out.empty()) out += ", ";
    out += name(sorted_numbers[i]);
    if (j > i) out += (j == i + 1 ? ", " : dash) + name(sorted_numbers[j]);
    i = j + 1;
  }
  return out;
}

std::string io_error_report(const io_error& error, const std::string& output_dir,
                            const std::string& option) {
  const std::string text = error.what();
  if (error.path().empty()) return error_box_text(text);
  const fs::path path = native_path(error.path());
  const fs::path output = native_path(output_dir);
  const bool writing = same_folder(path, output) || same_folder(path.parent_path(), output);
  const std::string folder = writing ? folder_of(path) : std::string();
  std::string reason;
  std::string hint;
  switch (error.code()) {
    case 0: {
      const std::optional<std::int64_t> bytes = regular_file_size(error.path());
      const std::string size =
          bytes ? "the file holds " + grouped_digits(*bytes) + " bytes and ends inside a record"
                : "its decompressed data ends inside a record";
      reason = size + "; a UCAC4 record is 78 bytes";
      hint = "the file is cut short: fetch it again";
      break;
    }
    case EROFS:
      reason = "read-only file system";
      hint = "choose another folder with --output-dir";
      break;
    case EACCES:
    case EPERM:
      reason = writing ? "no permission to write in " + folder : "no permission to read it";
      hint = writing ? "choose a folder you may write to with --output-dir"
                     : "make the file readable (chmod a+r)";
      break;
    case ENOENT:
      if (writing) {
        reason = "the file is gone from " + folder + ", or " + folder + " takes no new files";
        hint = "choose another folder with --output-dir";
      } else {
        reason = "no such file";
      }
      break;
    case ENOTDIR:
      reason = "not a folder";
      break;
    case EISDIR:
      reason = "it is a folder";
      break;
    case ENOSPC:
#ifdef EDQUOT  // no disk quotas on Windows
    case EDQUOT:
#endif
      reason = "no space left on the device holding " + folder_of(path);
      hint = "free some space or choose another folder with --output-dir";
      break;
    case EFBIG:
      reason = "file too large for the limit on file sizes (ulimit -f) or the file system";
      hint = "raise the limit or choose another folder with --output-dir";
      break;
    case EMFILE:
    case ENFILE:
      hint = "raise the limit of open files (ulimit -n)";
      break;
    case EBADMSG:
      reason = "the compressed data is damaged";
      hint = "fetch the file again";
      break;
    default:
      reason = std::strerror(error.code());
      if (!reason.empty()) reason[0] = static_cast<char>(std::tolower(reason[0]));
      break;
  }
  if (const std::size_t at = hint.find("--output-dir"); at != std::string::npos)
    hint.replace(at, 12, option);
  std::string report =
      std::string(writing ? "cannot write " : "cannot read ") + error.path() + ": " + text;
  if (!reason.empty()) report += " (" + reason + ")";
  if (!hint.empty()) report += "; " + hint;
  return error_box_text(report);
}

}  // namespace star290::cli

namespace star290::cli {

std::string nearest_name(const std::string& typed, const std::vector<std::string>& candidates) {
  std::string best;
  std::size_t best_distance = 3;
  for (const std::string& candidate : candidates) {
    // Levenshtein distance, one row at a time.
    std::vector<std::size_t> row(candidate.size() + 1);
    for (std::size_t j = 0; j < row.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= typed.size(); ++i) {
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
    if (typed.size() >= 2 && candidate.starts_with(typed))
      distance = std::min<std::size_t>(distance, 1);
    if (distance < best_distance) {
      best_distance = distance;
      best = candidate;
    }
  }
  return best;
}

std::size_t character_count(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

}  // namespace star290::cli
