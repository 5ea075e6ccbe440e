/*
 * Holds the kept copies in a table by catalogue and input that grows on demand; find checks the
 * file's identity before answering, held does not.
 */
#include "run/kept_inputs.h"

#include <utility>

namespace star290 {

std::unique_ptr<kept_input>& kept_inputs::place(input_id input) {
  if (input.catalogue >= kept_.size()) kept_.resize(input.catalogue + 1);
  std::vector<std::unique_ptr<kept_input>>& inputs = kept_[input.catalogue];
  if (input.input >= inputs.size()) inputs.resize(input.input + 1);
  return inputs[input.input];
}

const kept_input* kept_inputs::find(input_id input, const std::string& path) {
  std::unique_ptr<kept_input>& kept = place(input);
  if (!kept) return nullptr;
  // now_ is compared only after identify succeeds; failure drops the copy too.
  if (identify(path, now_) && now_ == kept->id) return kept.get();
  kept.reset();
  return nullptr;
}

const kept_input* kept_inputs::held(input_id input) const {
  if (input.catalogue >= kept_.size() || input.input >= kept_[input.catalogue].size())
    return nullptr;
  return kept_[input.catalogue][input.input].get();
}

void kept_inputs::keep(input_id input, std::unique_ptr<kept_input> kept) {
  // Destroys any earlier copy there, so pointers to it become invalid.
  place(input) = std::move(kept);
}

}  // namespace star290
