#include "run/pass_cache.h"

#include <algorithm>
#include <thread>

#include "run/run_state.h"

namespace star290 {
namespace {

// Files decoded ahead of the one being appended.
constexpr std::size_t read_ahead_depth = 3;

int read_ahead_workers() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 1 ? 1 : (cores >= 4 ? 3 : static_cast<int>(cores));
}

}  // namespace

pass_cache::pass_cache(std::vector<magnitude_window> plan,
                       std::span<const run_catalogue> catalogues, double epoch, record_type type,
                       std::string temp_parent, area_writer& writer, std::size_t gather_limit)
    : catalogues_(catalogues),
      type_(type),
      writer_(writer),
      epoch_(epoch),
      folder_(std::move(temp_parent)),
      // The blocks waiting in memory, one a pass, follow the gather limit, so
      // that small limits (in tests) write blocks often too.
      store_(plan.size(), type, std::min(std::size_t{64} * 1024, gather_limit * 8), folder_),
      filing_(plan, gather_limit, store_, writer),
      ahead_(std::make_unique<read_ahead>(catalogues, epoch, type, gather_limit,
                                          read_ahead_workers())) {}

pass_cache::~pass_cache() { ahead_.reset(); }

void pass_cache::want_next(input_id input, const std::string& folder) {
  const std::vector<std::string>& names = catalogues_[input.catalogue].description.inputs;
  const std::size_t last = std::min(names.size() - 1, input.input + read_ahead_depth);
  for (input_id next{input.catalogue, input.input + 1}; next.input <= last; ++next.input) {
    if (!kept_.holds(next)) ahead_->want(next, input_path(folder, names[next.input]));
  }
}

void pass_cache::deliver_kept(const kept_input& kept, int pass, star_delivery& to) {
  for (const cache_segment& segment :
       kept.slices[static_cast<std::size_t>(pass - kept.first_pass)]) {
    records_read_ += decode_slice(
        type_, store_.slice(segment),
        [&](std::uint16_t tag, const std::uint8_t* record) { deliver(writer_, to, tag, record); });
  }
}

read_problem pass_cache::convert(int pass, input_id input, const std::string& folder,
                                 star_delivery& to) {
  const catalogue& description = catalogues_[input.catalogue].description;
  const std::string path = input_path(folder, description.inputs[input.input]);
  shortfall_ = {};
  if (const kept_input* kept = kept_.find(input, path)) {
    deliver_kept(*kept, pass, to);
    return std::nullopt;
  }
  // The next inputs are decoded while this one is appended.
  want_next(input, folder);
  std::unique_ptr<kept_input> filed;
  if (const std::unique_ptr<decoded_file> decoded = ahead_->take(input, path)) {
    filing_.begin(pass, to);
    filing_.take_all(decoded->stars);
    shortfall_ = decoded->shortfall;
    filed = filing_.finish();
    // The file is the one decoded: taking it has just identified it again.
    filed->id = decoded->id;
  } else {
    // A decoder of its own for this input: nothing it reads with (a file's
    // lines) stays held after it.
    const std::unique_ptr<input_decoder> decoder = description.decoder_at(epoch_);
    filing_.begin(pass, to);
    // Not kept when unreadable: every pass tries the file again, as
    // re-reading does.
    if (read_problem problem = decoder->decode(input.input, path, type_, filing_)) return problem;
    shortfall_ = decoder->shortfall();
    filed = filing_.finish();
    // A file that vanished meanwhile is read afresh next time.
    if (!identify(path, filed->id)) return std::nullopt;
  }
  kept_.keep(input, std::move(filed));
  return std::nullopt;
}

}  // namespace star290
