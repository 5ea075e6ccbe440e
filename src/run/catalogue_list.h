// The catalogues a run converts, in sweep order, and how it sweeps each.
//
// Every pass sweeps the selected catalogues in the order of the list, and
// every input of a catalogue in the order of its description. The passes,
// the pass cache and the read-ahead name an input by its catalogue's place
// in the list and its own place in that catalogue's inputs (input_id).
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <span>
#include <string>

#include "catalogue/catalogue.h"
#include "run/run_events.h"
#include "run/run_settings.h"
#include "run/sweep_form.h"

namespace star290 {

// A catalogue as a run sweeps it: its description, the name the run's events
// give it, where the run's settings keep its check box (read again at the
// start of every sweep) and its folder text (read again for every input),
// and the form of its sweep.
struct run_catalogue {
  const catalogue& description;
  catalogue_id id;
  std::function<bool(const run_settings&)> selected;
  std::function<const std::string&(const run_settings&)> folder;
  sweep_form form;
};

// An input of a run: the place of its catalogue in the run's list, and its
// place in that catalogue's inputs.
struct input_id {
  std::size_t catalogue = 0;
  std::size_t input = 0;
  auto operator<=>(const input_id&) const = default;
};

// The catalogues of a run, in sweep order: Tycho-2, then UCAC4.
std::span<const run_catalogue> standard_catalogues();

}  // namespace star290
