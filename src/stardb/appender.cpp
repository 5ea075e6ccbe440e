#include "stardb/appender.h"

#include <utility>

#include "io/io_error.h"

namespace star290 {

namespace {

// Buffered records are written once this many bytes have gathered.
constexpr std::size_t flush_threshold = 256 * 1024;

// The same test as comparing open_name with file_prefix + area_name, without
// composing the full name for every record.
bool is_open_name(const std::string& open_name, const std::string& prefix,
                  std::string_view area_name) {
  return open_name.size() == prefix.size() + area_name.size() && open_name.starts_with(prefix) &&
         open_name.ends_with(area_name);
}

// Writes the pending records; a failing write leaves whole records only.
void flush(appender_state& state) {
  if (state.pending.empty()) return;
  try {
    state.area_file.write_records(state.pending.data(), state.pending.size(), state.record_bytes);
  } catch (const io_error&) {
    state.pending.clear();
    throw;
  }
  state.pending.clear();
}

}  // namespace

appender_state::~appender_state() {
  if (open_name.empty()) return;
  try {
    flush(*this);
  } catch (const io_error&) {
    // Already unwinding from the error that ended the run.
  }
}

void append_record(appender_state& state, const area_file_set& files, std::string_view area_name,
                   const std::uint8_t* record, std::size_t size) {
  if (!is_open_name(state.open_name, files.file_prefix, area_name)) {
    if (!state.open_name.empty()) {
      // Cleared first: a failing write or close must not leave a name behind
      // that claims an open file.
      state.open_name.clear();
      flush(state);
      state.area_file.close();
    }
    std::string name = files.file_name(area_name);
    // The file joins the state only once it stands at its end, so a failing
    // size query or seek leaves the state empty and the file closed.
    binary_file file = binary_file::open_existing(join_path(files.dir, name));
    ++state.opens;
    file.seek(file.size());
    state.area_file = std::move(file);
    state.open_name = std::move(name);
  }
  state.record_bytes = size;
  state.pending.insert(state.pending.end(), record, record + size);
  if (state.pending.size() >= flush_threshold) flush(state);
}

void close_area_file(appender_state& state) {
  if (state.open_name.empty()) return;
  state.open_name.clear();
  flush(state);
  state.area_file.close();
}

}  // namespace star290
