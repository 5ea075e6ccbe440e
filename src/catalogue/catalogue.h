// A star catalogue as a conversion run needs it, in one value: each catalogue
// folder (ucac4/, tycho2/) exports one, and the run lists them in sweep
// order. The run learns everything of a catalogue from here; the catalogue
// learns nothing of the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/decoded_star.h"
#include "io/io_error.h"
#include "numbers/magnitude_window.h"
#include "stardb/area_format.h"

namespace star290 {

// Takes the stars a decoder hands over, one at a time, in file order.
class star_sink {
 public:
  // Returns false when no more stars are wanted: the decoder stops at once.
  virtual bool take(const decoded_star& star) = 0;

  // Whether stars of magnitude mag10 are wanted at all. A decoder asks
  // before it makes a star's record and area, and hands over no other:
  // reading a file for one magnitude window then costs little more than
  // decoding its magnitudes.
  bool wants(std::int32_t mag10) const { return mag10 > low_ && mag10 <= high_; }

 protected:
  // Every magnitude is wanted.
  star_sink() = default;
  // Only the magnitudes of the window are wanted.
  explicit star_sink(const magnitude_window& window)
      : low_(window.low_bound()), high_(window.high_bound()) {}
  ~star_sink() = default;

 private:
  std::int64_t low_ = std::numeric_limits<std::int64_t>::min();
  std::int64_t high_ = std::numeric_limits<std::int64_t>::max();
};

// Decodes whole inputs of one catalogue, its stars carried to the target
// epoch it was made for. It keeps what it reads with (a buffer, a file's
// lines) from one input to the next, so each thread has its own.
class input_decoder {
 public:
  virtual ~input_decoder() = default;

  // Decodes the input at place `input` of the catalogue's inputs from the
  // file at `path`: every star whose magnitude can be written and the sink
  // wants, as a record of `type`, goes to `sink` in file order. Returns the
  // problem when the input cannot be read; the stars of an input found
  // damaged part way are handed over up to the damage. A failure that ends a
  // run (a file too short for a single record) throws io_error. No file
  // stays open after it.
  virtual read_problem decode(std::size_t input, const std::string& path, record_type type,
                              star_sink& sink) = 0;

  // What the input last decoded left out: the bytes after its last whole
  // record, the lines that could not be used. Meaningful when decode read it
  // through without a problem.
  const read_shortfall& shortfall() const { return shortfall_; }

 protected:
  read_shortfall shortfall_;
};

struct catalogue {
  // The name the user reads: "UCAC4", "Tycho-2".
  std::string name;
  // The input files' names, in sweep order.
  std::vector<std::string> inputs;
  // The input whose absence the run asks about before it begins.
  std::string presence_file;
  // A decoder carrying stars to the target epoch `epoch` (years).
  std::unique_ptr<input_decoder> (*decoder_at)(double epoch) = nullptr;
  // The merge rule: while the catalogue named here is selected, a star that
  // carries the label is left out (the other catalogue holds it). Empty: the
  // catalogue's stars carry no label.
  std::string labelled_stars_yield_to;
  // The bytes of one star's record in an input stored plain, as most of its
  // inputs hold it: room for an input's stars is made from its size before
  // it is decoded, and the stars of a catalogue not read yet are foreseen
  // from another's. 0 when unknown.
  std::size_t bytes_per_star = 0;
  // What one byte of an input takes to read, decode and file in the first
  // pass, beside a byte of the other catalogues, each input decoded alone
  // (only the ratios matter): the time left foresees a catalogue not read
  // yet from another's pace, which every run learns anew, and from how many
  // inputs of each are decoded side by side (held_per_byte).
  double cost_per_byte = 1.0;
  // What decoding one input holds in memory at once, per byte of the input
  // on disk (a compressed input counts as it is stored): a decoder that
  // loads a whole file holds at least its size. Inputs are decoded side by
  // side only as far as their memory allows.
  double held_per_byte = 1.0;
};

}  // namespace star290
