#include "run/pass_cache.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "io/folder.h"
#include "io/io_error.h"
#include "io/path_text.h"
#include "io/process.h"
#include "stardb/area_format.h"
#include "stardb/partition.h"
#include "tycho2/tycho_conversion.h"
#include "tycho2/tycho_reader.h"

namespace star290 {

namespace {

// The cache folder: this prefix, the process id, "-" and a unique suffix.
const std::string cache_folder_prefix = ".star290-cache-";

// Files decoded ahead of the one being appended.
constexpr int read_ahead_depth = 3;

int read_ahead_workers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 1 : (cores >= 4 ? 3 : static_cast<int>(cores));
}

}  // namespace

// Where one pass's stars of a file stand: one stretch of a block of that
// pass for every chunk the file was filed in.
struct cache_segment {
  std::size_t block = 0;  // index into blocks_
  std::int64_t at = 0;    // within the block
  std::int64_t bytes = 0;
};

// The slices of one pass, of consecutive files, side by side: a pass reads
// its slices from few blocks instead of one read for every file.
struct pass_cache::cache_block {
  std::vector<std::uint8_t> bytes;  // while it is not written yet
  std::int64_t offset = -1;         // in the cache file, once written
  std::int64_t size = 0;
};

struct pass_cache::entry {
  file_identity id;
  int first_pass = 0;                              // the first pass kept
  std::vector<std::vector<cache_segment>> slices;  // passes first_pass.. in order
};

pass_cache::pass_cache(std::vector<magnitude_window> plan, record_type type,
                       const ucac4_decoder& ucac4, const tycho_decoder& tycho2,
                       std::string temp_parent, area_writer& writer, std::size_t gather_limit)
    : plan_(std::move(plan)),
      writer_(writer),
      type_(type),
      temp_parent_(std::move(temp_parent)),
      gather_limit_(gather_limit),
      // The blocks waiting in memory, one a pass, follow the gather limit, so
      // that small limits (in tests) write blocks often too.
      block_limit_(std::min(std::size_t{64} * 1024, gather_limit * 8)),
      ahead_(
          std::make_unique<read_ahead>(type, ucac4, tycho2, gather_limit, read_ahead_workers())) {
  for (const magnitude_window& window : plan_) {
    low_.push_back(window.low_bound());
    high_.push_back(window.high_bound());
  }
  gathered_.resize(plan_.size());
  open_block_.assign(plan_.size(), no_block);
  remove_abandoned_caches();
}

// A run that was killed could not remove its cache folder; the folder names
// the process that made it, and one whose process is gone is removed here.
void pass_cache::remove_abandoned_caches() const {
  const folder_listing listing(temp_parent_);
  for (const std::string& name : listing.names()) {
    if (name.rfind(cache_folder_prefix, 0) != 0) continue;
    const long pid = std::strtol(name.c_str() + cache_folder_prefix.size(), nullptr, 10);
    if (pid <= 0 || may_be_running(pid)) continue;
    remove_folder_tree(join_path(temp_parent_, name));
  }
}

pass_cache::~pass_cache() {
  ahead_.reset();         // the workers stop before the folder goes
  file_ = binary_file();  // closed before its folder goes
  if (!temp_dir_.empty()) remove_folder_tree(temp_dir_);
}

pass_cache::entry* pass_cache::kept(std::size_t slot, const std::string& path) {
  if (slot >= entries_.size()) entries_.resize(slot + 1);
  std::unique_ptr<entry>& e = entries_[slot];
  if (!e) return nullptr;
  if (identify(path, now_) && now_ == e->id) return e.get();
  e.reset();
  return nullptr;
}

pass_cache::filing pass_cache::begin_filing(int pass) {
  // What a file abandoned part way (a damaged one) gathered is not kept.
  for (std::vector<cached_star>& stars : gathered_) stars.clear();
  filing f;
  f.kept = std::make_unique<entry>();
  f.kept->first_pass = pass + 1;
  f.kept->slices.resize(plan_.size() - static_cast<std::size_t>(pass) - 1);
  return f;
}

void pass_cache::file_star(filing& f, int pass, std::int32_t mag10, std::uint16_t tag,
                           const star_record& record, delivery& to) {
  // Windows move up pass by pass; neighbouring ones may share a bound, so a
  // star can belong to two passes, or to none.
  const auto first = std::lower_bound(high_.begin() + pass, high_.end(), std::int64_t{mag10});
  for (auto p = static_cast<std::size_t>(first - high_.begin()); p < plan_.size(); ++p) {
    if (low_[p] >= mag10) break;
    if (high_[p] < mag10) continue;
    if (p == static_cast<std::size_t>(pass)) {
      deliver(tag, record.data(), to);
      continue;
    }
    gathered_[p].push_back({tag, record.bytes});
    if (++f.gathered >= gather_limit_) spill(f);
  }
}

void pass_cache::spill(filing& f) {
  for (std::size_t p = static_cast<std::size_t>(f.kept->first_pass); p < plan_.size(); ++p) {
    std::vector<cached_star>& stars = gathered_[p];
    if (stars.empty()) continue;
    if (open_block_[p] == no_block) {
      open_block_[p] = blocks_.size();
      blocks_.emplace_back();
      // Room for a full block at once, taken from one written before when
      // there is one: a block that grew from nothing would be copied and
      // given fresh pages several times over.
      std::vector<std::uint8_t>& bytes = blocks_.back().bytes;
      if (!spare_bytes_.empty()) {
        bytes = std::move(spare_bytes_.back());
        spare_bytes_.pop_back();
      }
      bytes.reserve(2 * block_limit_);
    }
    const std::size_t index = open_block_[p];
    cache_block& block = blocks_[index];
    const auto at = static_cast<std::int64_t>(block.bytes.size());
    encode_slice(type_, stars, block.bytes);
    const auto bytes = static_cast<std::int64_t>(block.bytes.size()) - at;
    f.kept->slices[p - static_cast<std::size_t>(f.kept->first_pass)].push_back({index, at, bytes});
    kept_records_ += static_cast<std::int64_t>(stars.size());
    stars.clear();
    if (block.bytes.size() >= block_limit_) {
      write_block(block);
      open_block_[p] = no_block;
    }
  }
  f.gathered = 0;
}

void pass_cache::write_block(cache_block& block) {
  block.offset = file_end_;
  block.size = static_cast<std::int64_t>(block.bytes.size());
  write_cache(block.bytes.data(), block.bytes.size());
  block.bytes.clear();
  spare_bytes_.push_back(std::move(block.bytes));
}

void pass_cache::finish_filing(filing& f, std::size_t slot, const std::string& path) {
  spill(f);
  // A file that vanished meanwhile is read afresh next time.
  if (identify(path, f.kept->id)) entries_[slot] = std::move(f.kept);
}

void pass_cache::want(std::size_t slot, const std::string& path, int tycho_file_index,
                      std::int32_t zone) {
  if (slot < entries_.size() && entries_[slot]) return;  // kept: nothing to read
  ahead_->want(slot, path, tycho_file_index, zone);
}

bool pass_cache::file_decoded(std::size_t slot, const std::string& path, int pass, delivery& to) {
  const std::unique_ptr<decoded_file> decoded = ahead_->take(slot, path);
  if (!decoded) return false;
  filing f = begin_filing(pass);
  for (const decoded_star& star : decoded->stars)
    file_star(f, pass, star.mag10, star.tag, star.record, to);
  spill(f);
  // The file is the one decoded: taking it has just identified it again.
  f.kept->id = decoded->id;
  entries_[slot] = std::move(f.kept);
  return true;
}

void pass_cache::deliver(std::uint16_t tag, const std::uint8_t* record, delivery& to) {
  // The label is applied when the star is delivered, so the check box acts
  // on every record as it does when the file is read.
  if ((tag & label_bit) != 0 && to.tycho2_selected != nullptr && (*to.tycho2_selected)()) return;
  writer_.append(static_cast<std::uint16_t>(tag & ~label_bit), record);
  ++to.target.stars_done;
  if (to.uc4_stars != nullptr) ++*to.uc4_stars;
}

void pass_cache::deliver_kept(const entry& e, int pass, delivery& to) {
  for (const cache_segment& segment : e.slices[static_cast<std::size_t>(pass - e.first_pass)]) {
    const cache_block& block = blocks_[segment.block];
    const std::uint8_t* data = block.bytes.data();
    if (block.offset >= 0) {  // written: read back whole, for the next files' slices too
      if (loaded_block_ != segment.block) {
        buffer_.resize(static_cast<std::size_t>(block.size));
        read_cache(block.offset, buffer_.data(), buffer_.size());
        loaded_block_ = segment.block;
      }
      data = buffer_.data();
    }
    records_read_ += decode_slice(
        type_, data + segment.at,
        [&](std::uint16_t tag, const std::uint8_t* record) { deliver(tag, record, to); });
  }
}

read_problem pass_cache::convert_zone(int pass, ucac4_reader& reader, const std::string& zone_path,
                                      std::int32_t ucac4_zone,
                                      const std::function<bool()>& tycho2_selected,
                                      conversion_target& target, std::int32_t& uc4_stars) {
  delivery to{&tycho2_selected, target, &uc4_stars};
  const auto slot = static_cast<std::size_t>(tycho_file_count + ucac4_zone - 1);
  if (const entry* e = kept(slot, zone_path)) {
    deliver_kept(*e, pass, to);
    return {};
  }
  // The next zones are decoded while this one is appended.
  const std::string folder = zone_path.substr(0, zone_path.size() - 4);
  for (std::int32_t next = ucac4_zone + 1; next <= ucac4_zone + read_ahead_depth && next <= 900;
       ++next) {
    char name[16];
    std::snprintf(name, sizeof name, "z%03d", static_cast<int>(next));
    want(static_cast<std::size_t>(tycho_file_count + next - 1), folder + name, -1, next);
  }
  if (file_decoded(slot, zone_path, pass, to)) return {};

  filing f = begin_filing(pass);
  decode_zone_stars(reader, zone_path, ucac4_zone, type_, [&](const decoded_star& star) {
    file_star(f, pass, star.mag10, star.tag, star.record, to);
    return true;
  });
  // Not kept when unreadable: every pass tries the file again, as re-reading does.
  if (reader.problem) return reader.problem;
  finish_filing(f, slot, zone_path);
  return std::nullopt;
}

read_problem pass_cache::convert_tycho(int pass, tycho_reader& reader, const std::string& path,
                                       int tycho_file_index, conversion_target& target) {
  delivery to{nullptr, target, nullptr};
  const auto slot = static_cast<std::size_t>(tycho_file_index);
  if (const entry* e = kept(slot, path)) {
    deliver_kept(*e, pass, to);
    return {};
  }
  const std::string folder = path.substr(0, path.size() - tycho_file_name(tycho_file_index).size());
  for (int next = tycho_file_index + 1;
       next <= tycho_file_index + read_ahead_depth && next < tycho_file_count; ++next)
    want(static_cast<std::size_t>(next), folder + tycho_file_name(next), next, 0);
  if (file_decoded(slot, path, pass, to)) return {};

  tycho_line_list& list = reader.list;
  if (read_problem problem = load_tycho_file(path, list)) return problem;
  filing f = begin_filing(pass);
  decode_tycho_stars(reader, tycho_file_index, type_, [&](const decoded_star& star) {
    file_star(f, pass, star.mag10, star.tag, star.record, to);
    return true;
  });
  // Only one file's lines are held at a time.
  list.tycho_line_index = static_cast<std::int32_t>(list.tycho_lines.size());
  std::vector<std::string>().swap(list.tycho_lines);
  finish_filing(f, slot, path);
  return std::nullopt;
}

void pass_cache::write_cache(const std::uint8_t* data, std::size_t size) {
  if (!file_.is_open()) {
    temp_dir_ = make_unique_folder(
        join_path(temp_parent_, cache_folder_prefix + std::to_string(process_id()) + "-"));
    file_ = binary_file::create_private(join_path(temp_dir_, "stars"));
  }
  file_.write_at(file_end_, data, size);
  file_end_ += static_cast<std::int64_t>(size);
}

void pass_cache::read_cache(std::int64_t offset, std::uint8_t* data, std::size_t size) {
  file_.read_at(offset, data, size);
}

}  // namespace star290
