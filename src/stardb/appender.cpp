#include "stardb/appender.h"

#include <utility>

namespace star290 {

namespace {

// The same test as comparing open_name with file_prefix + area_name, without
// composing the full name for every record.
bool is_open_name(const std::string& open_name, const std::string& prefix,
                  std::string_view area_name) {
  return open_name.size() == prefix.size() + area_name.size() && open_name.starts_with(prefix) &&
         open_name.ends_with(area_name);
}

}  // namespace

void append_record(appender_state& state, const area_file_set& files, std::string_view area_name,
                   const std::uint8_t* record, std::size_t size) {
  if (!is_open_name(state.open_name, files.file_prefix, area_name)) {
    if (!state.open_name.empty()) {
      // Cleared first: a failing close must not leave a name behind that
      // claims an open file.
      state.open_name.clear();
      state.area_file.close();
    }
    std::string name = files.file_name(area_name);
    // The file joins the state only once it stands at its end, so a failing
    // size query or seek leaves the state empty and the file closed.
    binary_file file = binary_file::open_existing(files.dir / name);
    ++state.opens;
    file.seek(file.size());
    state.area_file = std::move(file);
    state.open_name = std::move(name);
  }
  state.area_file.write(record, size);
}

void close_area_file(appender_state& state) {
  if (state.open_name.empty()) return;
  state.open_name.clear();
  state.area_file.close();
}

}  // namespace star290
