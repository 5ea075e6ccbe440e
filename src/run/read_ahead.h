// Decoding input files ahead of the run, on background threads.
//
// While the run appends the stars of one input file, the next few files are
// read and decoded in the background. The run takes a decoded file only
// when its folder text still names the same path and the file is unchanged
// since it was decoded; otherwise it reads the file itself, as it would
// without read-ahead. The workers never talk to the host: the label is
// decoded, not applied, and every display stays on the run's thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "catalogue/catalogue.h"
#include "io/file_identity.h"
#include "run/catalogue_list.h"
#include "stardb/area_format.h"

namespace star290 {

struct decoded_file {
  file_identity id;
  std::vector<decoded_star> stars;
  read_shortfall shortfall;  // what the reader left out of it
};

class read_ahead {
 public:
  // Decodes inputs of `catalogues` into records of `type`, carried to
  // `epoch`, with a decoder made for each input. Files with more than
  // gather_limit stars are left to the run (memory stays bounded).
  read_ahead(std::span<const run_catalogue> catalogues, double epoch, record_type type,
             std::size_t gather_limit, int workers);
  ~read_ahead();  // abandons what is not done and joins the workers
  read_ahead(const read_ahead&) = delete;
  read_ahead& operator=(const read_ahead&) = delete;

  // Asks for `input` to be decoded from `path`, unless it has been asked for.
  void want(input_id input, const std::string& path);

  // The decoded file of `input`, when it was decoded from `path` without a
  // fault; waits while it is being decoded. Null when the run must read it.
  // A failure other than a file's own (out of memory, ...) is thrown here,
  // on the run's thread, when the run comes to that file.
  std::unique_ptr<decoded_file> take(input_id input, const std::string& path);

 private:
  struct job {
    input_id input;
    std::string path;
  };
  struct outcome {
    std::string path;
    bool done = false;
    std::unique_ptr<decoded_file> file;  // null: a fault, or too many stars
    std::exception_ptr failure;          // what went wrong other than a file fault
  };
  void work();
  std::unique_ptr<decoded_file> decode(const job& j) const;

  std::span<const run_catalogue> catalogues_;
  double epoch_;
  record_type type_;
  std::size_t gather_limit_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<job> queue_;
  std::map<input_id, outcome> outcomes_;  // wanted inputs, queued, running or done
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> workers_;
};

}  // namespace star290
