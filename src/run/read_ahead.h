// Decoding input files ahead of the run, on background threads.
//
// While the run appends the stars of one input file, the next few files are
// read and decoded in the background. The run takes a decoded file only
// when its folder text still names the same path and the file is unchanged
// since it was decoded; otherwise it reads the file itself, as it would
// without read-ahead. The workers never talk to the host: the Tycho-2 label
// is decoded, not applied, and every display stays on the run's thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/file_identity.h"
#include "stardb/area_format.h"
#include "stardb/decoded_star.h"
#include "tycho2/tycho_reader.h"
#include "ucac4/zone_reader.h"

namespace star290 {

struct decoded_file {
  file_identity id;
  std::vector<decoded_star> stars;
  read_shortfall shortfall;  // what the reader left out of it
};

class read_ahead {
 public:
  // Files with more than star_limit stars are left to the run (memory stays bounded).
  // The workers decode with copies of the run's decoders.
  read_ahead(record_type type, const ucac4_decoder& ucac4, const tycho_decoder& tycho2,
             std::size_t star_limit, int workers);
  ~read_ahead();  // abandons what is not done and joins the workers
  read_ahead(const read_ahead&) = delete;
  read_ahead& operator=(const read_ahead&) = delete;

  // Asks for an input to be decoded: a UCAC4 zone (zone 1..900) or a Tycho-2
  // file (tycho_file_index 0..21, zone 0).
  void want(std::size_t slot, const std::string& path, int tycho_file_index, std::int32_t zone);
  bool wanted(std::size_t slot) const;

  // The decoded file of `slot`, when it was decoded from `path` without a
  // fault; waits while it is being decoded. Null when the run must read it.
  // A failure other than a file's own (out of memory, ...) is thrown here,
  // on the run's thread, when the run comes to that file.
  std::unique_ptr<decoded_file> take(std::size_t slot, const std::string& path);

 private:
  struct job {
    std::size_t slot = 0;
    std::string path;
    int tycho_file_index = -1;
    std::int32_t zone = 0;
  };
  struct outcome {
    std::string path;
    bool done = false;
    std::unique_ptr<decoded_file> file;  // null: a fault, or too many stars
    std::exception_ptr failure;          // what went wrong other than a file fault
  };

  void work();
  std::unique_ptr<decoded_file> decode(const job& j) const;
  // bytes: the zone file's size on disk.
  std::unique_ptr<decoded_file> decode_zone(const job& j, std::int64_t bytes) const;
  std::unique_ptr<decoded_file> decode_tycho(const job& j) const;

  record_type type_;
  const ucac4_decoder ucac4_;
  const tycho_decoder tycho2_;
  std::size_t star_limit_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<job> queue_;
  std::map<std::size_t, outcome> outcomes_;  // wanted slots, queued, running or done
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> workers_;
};

}  // namespace star290
