#include "run/read_ahead.h"

#include <sys/stat.h>

#include <array>
#include <functional>

#include "numbers/magnitude_window.h"
#include "stardb/io_error.h"
#include "stardb/partition.h"
#include "tycho2/tycho_file.h"
#include "tycho2/tycho_reader.h"
#include "ucac4/zone_reader.h"

namespace star290 {

bool identify(const std::string& path, file_identity& id) {
  for (const char* suffix : {"", ".gz", ".bz2"}) {
    struct stat info {};
    const std::string candidate = path + suffix;
    if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    id = {candidate, info.st_dev, info.st_ino, info.st_size,
          std::int64_t{info.st_mtim.tv_sec} * 1000000000 + info.st_mtim.tv_nsec};
    return true;
  }
  return false;
}

std::uint16_t area_index(double ra, double dec) {
  static const std::array<int, 19> first_of_zone = [] {
    std::array<int, 19> first{};
    for (std::size_t z = 0; z < cells_per_zone.size(); ++z)
      first[z + 1] = first[z] + cells_per_zone[z];
    return first;
  }();
  const area_cell cell = area_of(ra, dec);
  return static_cast<std::uint16_t>(first_of_zone[static_cast<std::size_t>(cell.zone - 1)] +
                                    cell.cell - 1);
}

read_ahead::read_ahead(record_type type, double epoch, std::size_t star_limit, int workers)
    : type_(type), epoch_(epoch), star_limit_(star_limit) {
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

read_ahead::~read_ahead() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    queue_.clear();
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void read_ahead::want(std::size_t slot, const std::string& path, int tycho_file_index,
                      std::int32_t zone) {
  {
    std::lock_guard lock(mutex_);
    if (outcomes_.count(slot) != 0) return;
    outcomes_[slot].path = path;
    queue_.push_back({slot, path, tycho_file_index, zone});
  }
  changed_.notify_one();
}

bool read_ahead::wanted(std::size_t slot) const {
  std::lock_guard lock(mutex_);
  return outcomes_.count(slot) != 0;
}

std::unique_ptr<decoded_file> read_ahead::take(std::size_t slot, const std::string& path) {
  std::unique_lock lock(mutex_);
  const auto found = outcomes_.find(slot);
  if (found == outcomes_.end()) return nullptr;
  // Not begun yet: the run reads it now rather than wait for a worker.
  for (auto queued = queue_.begin(); queued != queue_.end(); ++queued) {
    if (queued->slot != slot) continue;
    queue_.erase(queued);
    outcomes_.erase(found);
    return nullptr;
  }
  changed_.wait(lock, [&] { return found->second.done; });
  std::unique_ptr<decoded_file> file = std::move(found->second.file);
  const bool same_path = found->second.path == path;
  outcomes_.erase(found);
  lock.unlock();
  if (!file || !same_path) return nullptr;
  // Changed since it was decoded: the run reads it afresh.
  file_identity now;
  if (!identify(path, now) || !(now == file->id)) return nullptr;
  return file;
}

void read_ahead::work() {
  for (;;) {
    job j;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      j = std::move(queue_.front());
      queue_.pop_front();
    }
    std::unique_ptr<decoded_file> file;
    try {
      file = decode(j);
    } catch (const std::exception&) {
      // The run meets the same fault when it reads the file itself.
      file.reset();
    }
    {
      std::lock_guard lock(mutex_);
      outcome& o = outcomes_[j.slot];
      o.file = std::move(file);
      o.done = true;
    }
    changed_.notify_all();
  }
}

std::unique_ptr<decoded_file> read_ahead::decode(const job& j) const {
  auto file = std::make_unique<decoded_file>();
  if (!identify(j.path, file->id)) return nullptr;
  const file_identity before = file->id;
  file = j.tycho_file_index >= 0 ? decode_tycho(j) : decode_zone(j);
  // A file that changed while it was read is left to the run.
  if (!file || !identify(j.path, file->id) || !(file->id == before)) return nullptr;
  return file;
}

std::unique_ptr<decoded_file> read_ahead::decode_zone(const job& j) const {
  auto file = std::make_unique<decoded_file>();
  ucac4_reader reader;
  bool complete = true;
  decode_zone_stars(reader, j.path, j.zone, epoch_, type_, [&](const decoded_star& star) {
    if (file->stars.size() >= star_limit_ || stopping_) return complete = false;
    file->stars.push_back(star);
    return true;
  });
  if (!complete || reader.open_failed) return nullptr;
  return file;
}

std::unique_ptr<decoded_file> read_ahead::decode_tycho(const job& j) const {
  auto file = std::make_unique<decoded_file>();
  tycho_line_list list;
  if (!load_tycho_file(j.path, list).ok) return nullptr;
  bool complete = true;
  decode_tycho_stars(list, j.tycho_file_index, epoch_, type_, [&](const decoded_star& star) {
    if (file->stars.size() >= star_limit_ || stopping_) return complete = false;
    file->stars.push_back(star);
    return true;
  });
  if (!complete) return nullptr;
  return file;
}

void decode_zone_stars(ucac4_reader& reader, const std::string& path, std::int32_t zone,
                       double epoch, record_type type,
                       const std::function<bool(const decoded_star&)>& each) {
  // A read error that ended an earlier run may have left a zone file open.
  reader.stream.close();
  reader.ucac4_state = 0;
  reader.ucac4_index = 0;
  reader.open_failed = false;
  bool labelled = false;
  // The label is noted, not applied: it acts when the star is delivered.
  const std::function<bool()> note_label = [&labelled] {
    labelled = true;
    return false;
  };
  // Holds every magnitude a record can give: each call hands back the next record.
  constexpr magnitude_window every_magnitude{-1.0e6, 2.0e6};
  double ra = 0.0;
  double dec = 0.0;
  std::int32_t mag10 = 0;
  std::int32_t number = 0;
  for (;;) {
    labelled = false;
    read_ucac4_star(reader, path, ra, dec, epoch, mag10, number, every_magnitude, note_label);
    if (reader.ucac4_state == 0) return;
    if (!magnitude_writable(mag10)) continue;
    const auto tag = static_cast<std::uint16_t>(area_index(ra, dec) | (labelled ? label_bit : 0));
    if (!each({mag10, tag,
               make_record(type, ucac4_star_id(zone, number), normalize_angle(ra), dec, mag10)})) {
      reader.stream.close();
      reader.ucac4_state = 0;
      return;
    }
  }
}

void decode_tycho_stars(const tycho_line_list& list, int tycho_file_index, double epoch,
                        record_type type, const std::function<bool(const decoded_star&)>& each) {
  const tycho_file_kind kind = tycho_file_index < 2 ? tycho_file_kind::supplement
                                                    : tycho_file_kind::main;
  tycho_star parsed;
  for (const std::string& line : list.tycho_lines) {
    parse_tycho_line(line, kind, epoch, parsed);
    if (parsed.mag10 >= mag10_unusable_line || !magnitude_writable(parsed.mag10)) continue;
    if (!each({parsed.mag10, area_index(parsed.ra, parsed.dec),
               make_record(type, tycho2_star_id(parsed.tyc1, parsed.tyc2, parsed.tyc3),
                           normalize_angle(parsed.ra), parsed.dec, parsed.mag10)}))
      return;
  }
}

}  // namespace star290
