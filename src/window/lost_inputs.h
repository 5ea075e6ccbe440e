// Every input a run could not use, gathered from its events, and the one box
// that tells the user before the completion message: how many of each
// catalogue, which (folded into ranges, as the terminal lists them), why,
// and that the database lacks their stars.
#pragma once

#include <map>
#include <string>

#include "window/window_view.h"

namespace star290::window {

// What kind of loss an input is. Each kind is told in its own line; a new
// kind of loss the run reports (an input only partly used) gets a kind here
// and its words in lost_inputs.cpp.
enum class loss_kind : std::uint8_t { missing, unreadable, damaged };

struct lost_input {
  catalogue_id catalogue = catalogue_id::ucac4;
  int input = 0;       // in sweep order: the Tycho-2 file index, or zone - 1
  std::string name;    // "z001", "tyc2.dat.05"
  std::string folder;  // where it was looked for
  loss_kind kind = loss_kind::missing;
  std::string reason;  // the error's words, for the kinds other than missing
};

class lost_inputs {
 public:
  void clear() { lost_.clear(); }
  // An input skipped in a pass; told again in a later pass, it counts once.
  void add(const input_skipped& event);
  bool empty() const { return lost_.empty(); }

  // The box, with the warning icon: a headline of the counts and the lack of
  // stars, then a line for each catalogue, kind and folder.
  box_text summary() const;

 private:
  std::map<std::string, lost_input> lost_;  // by path
};

}  // namespace star290::window
