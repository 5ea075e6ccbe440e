#include "run/reread.h"

namespace star290 {
namespace {

// Passes on the stars of the window to the appender. The decoder is told
// the window, so that it makes the records of these stars alone.
class window_filter final : public star_sink {
 public:
  window_filter(const magnitude_window& window, const area_file_set& files, star_delivery& to)
      : star_sink(window), files_(files), to_(to) {}
  window_filter(const window_filter&) = delete;
  window_filter& operator=(const window_filter&) = delete;

  bool take(const decoded_star& star) override {
    if (!wants(star.mag10) || !to_.admits(star.tag)) return true;
    const auto area = static_cast<std::size_t>(star.tag & ~label_bit);
    append_record(appender_, files_, area_names[area], star.record.data(), star.record.size);
    to_.count();
    return true;
  }
  void close() { close_area_file(appender_); }

 private:
  const area_file_set& files_;
  star_delivery& to_;
  appender_state appender_;
};

}  // namespace

read_problem reread_input(input_decoder& decoder, std::size_t input, const std::string& path,
                          const magnitude_window& window, const area_file_set& files,
                          record_type type, star_delivery& to) {
  window_filter filter(window, files, to);
  read_problem problem = decoder.decode(input, path, type, filter);
  filter.close();
  return problem;
}

}  // namespace star290
