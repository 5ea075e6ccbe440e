#include "run/pass_cache.h"

#include <algorithm>

#include "io/process.h"
#include "run/run_state.h"

namespace star290 {
namespace {

// A stretch of kept inputs is asked for once its slices hold this many bytes
// (or its sweep ends): a worker's piece of work, tens of thousands of stars.
constexpr std::int64_t stretch_bytes = 256 * 1024;

// The buffers of prepared stars kept for reuse once written: those a block
// of their own holds (from 1 MiB in the C library, 512 KiB in the Windows
// heap), up to a bound well within the memory the run holds.
constexpr std::size_t spare_least = 256 * 1024;
constexpr std::size_t spare_most = std::size_t{32} << 20;

area_runs& runs_of(area_runs& runs) { return runs; }
area_runs& runs_of(prepared_stretch& stretch) { return stretch.runs; }

// `held`, shared with the writer until it has copied the records; their
// buffer then goes back to `spares`.
template <class T>
std::shared_ptr<const T> handing_back(std::unique_ptr<T> held,
                                      const std::shared_ptr<spare_buffers>& spares) {
  return std::shared_ptr<const T>(held.release(), [spares](T* done) {
    const std::unique_ptr<T> owned(done);
    if (owned) spares->give(std::move(runs_of(*owned).records));
  });
}

// Every core prepares inputs; the run's thread mostly waits for them.
int read_ahead_workers() { return usable_cores(); }

}  // namespace

pass_cache::pass_cache(std::vector<magnitude_window> plan,
                       std::span<const run_catalogue> catalogues, double epoch, record_type type,
                       std::string temp_parent, area_writer& writer, std::size_t gather_limit,
                       std::size_t ahead_limit)
    : catalogues_(catalogues),
      passes_(static_cast<int>(plan.size())),
      type_(type),
      writer_(writer),
      epoch_(epoch),
      ahead_jobs_(static_cast<std::size_t>(read_ahead_workers()) + 4),
      folder_(std::move(temp_parent)),
      // The blocks waiting in memory, one a pass, follow the gather limit, so
      // that small limits (in tests) write blocks often too.
      store_(plan.size(), std::min(std::size_t{64} * 1024, gather_limit * 8), folder_),
      filing_(plan, type, gather_limit),
      spares_(std::make_shared<spare_buffers>(spare_least, spare_most)),
      ahead_(std::make_unique<read_ahead>(plan, catalogues, epoch, type, gather_limit, ahead_limit,
                                          store_, *spares_, read_ahead_workers())) {}

pass_cache::~pass_cache() { ahead_.reset(); }

int pass_cache::side_by_side(std::size_t catalogue, std::int64_t bytes) const {
  const double held = static_cast<double>(bytes) * catalogues_[catalogue].description.held_per_byte;
  return ahead_->side_by_side(static_cast<std::int64_t>(held));
}

sweep_place pass_cache::after(sweep_place place) const {
  if (++place.input.input < catalogues_[place.input.catalogue].description.inputs.size())
    return place;
  place.input.input = 0;
  if (++place.input.catalogue < catalogues_.size()) return place;
  place.input.catalogue = 0;
  ++place.pass;
  return place;
}

std::vector<slice_place> pass_cache::places_of(const kept_input& kept, int pass) const {
  std::vector<slice_place> places;
  for (const cache_segment& segment : kept.slices[static_cast<std::size_t>(pass - kept.first_pass)])
    places.push_back(store_.place_of(segment));
  return places;
}

std::size_t pass_cache::ask_for_stretch() {
  if (stretch_.empty()) return 0;
  ahead_->want_kept(std::move(stretch_));
  stretch_.clear();
  stretch_work_ = 0;
  return 1;
}

void pass_cache::plan_ahead(sweep_place here, const run_settings& settings) {
  // What the settings foresee: the selected catalogues and their folders. A
  // change sets the course anew from here.
  bool changed = foreseen_.size() != catalogues_.size();
  foreseen_.resize(catalogues_.size());
  for (std::size_t c = 0; c < catalogues_.size(); ++c) {
    const bool selected = catalogues_[c].selected(settings);
    const std::string& folder = catalogues_[c].folder(settings);
    if (foreseen_[c].first == selected && foreseen_[c].second == folder) continue;
    foreseen_[c] = {selected, folder};
    changed = true;
  }
  if (changed) {
    ahead_->drop_after(here);
    stretch_.clear();
    stretch_work_ = 0;
  }
  // A stretch still being gathered that the run has come to is asked for
  // now.
  if (!stretch_.empty() && stretch_.front().place <= here) ask_for_stretch();
  if (changed || frontier_ <= here) frontier_ = after(here);
  // The jobs asked for and not taken; what this round asks for adds to them.
  std::size_t waiting = ahead_->waiting();
  if (waiting >= ahead_jobs_) return;
  // Whatever way planning ends, the workers hear of what it asked for.
  struct starter {
    read_ahead& ahead;
    ~starter() { ahead.start(); }
  } start{*ahead_};
  while (frontier_.pass < passes_ && waiting < ahead_jobs_) {
    const sweep_place place = frontier_;
    const run_catalogue& listed = catalogues_[place.input.catalogue];
    if (!foreseen_[place.input.catalogue].first) {
      // Its sweep is left out: on to the next catalogue.
      sweep_place last = place;
      last.input.input = listed.description.inputs.size() - 1;
      frontier_ = after(last);
      continue;
    }
    const kept_input* kept = kept_.held(place.input);
    if (kept == nullptr || place.pass < kept->first_pass) {
      waiting += ask_for_stretch();
      // Read afresh in this pass; what the next pass does with an input read
      // in this one, or not readable so far, is not known yet.
      if (place.pass != here.pass) return;
      ahead_->want_read(place, input_path(foreseen_[place.input.catalogue].second,
                                          listed.description.inputs[place.input.input]));
      ++waiting;
      frontier_ = after(place);
      continue;
    }
    // Kept inputs of one sweep go together, in stretches of a worker's
    // while; inputs without stars in the pass take no part.
    if (!stretch_.empty() && (stretch_.front().place.pass != place.pass ||
                              stretch_.front().place.input.catalogue != place.input.catalogue))
      waiting += ask_for_stretch();
    std::vector<slice_place> slices = places_of(*kept, place.pass);
    if (!slices.empty()) {
      for (const slice_place& slice : slices) stretch_work_ += slice.bytes;
      stretch_.push_back({place, kept->serial, std::move(slices)});
      if (stretch_work_ >= stretch_bytes) waiting += ask_for_stretch();
    }
    frontier_ = after(place);
  }
}

void pass_cache::keep_filed(filed_stars& filed, kept_input& kept, star_delivery& to,
                            bool hand_over) {
  if (hand_over) {
    // The stars of the pass go to the writer as they are, in storage of
    // their own that it lets go once they are copied; the slices are done
    // with when they are in the blocks.
    const std::shared_ptr<const area_runs> now =
        handing_back(std::make_unique<area_runs>(std::move(filed.now)), spares_);
    deliver_runs(writer_, to, {*now, 0, now->runs.size(), 0, now}, left_out_);
  } else {
    deliver_runs(writer_, to, filed.now, left_out_);
  }
  for (const filed_stars::slice& slice : filed.later) {
    auto& of_pass = kept.slices[slice.pass - static_cast<std::size_t>(kept.first_pass)];
    if (of_pass.empty()) ++kept_slices_;
    of_pass.push_back(store_.add_slice(slice.pass, filed.bytes.data() + slice.at, slice.size));
    kept_for_later_.records += slice.stars;
  }
  kept_for_later_.runs += filed.later_runs;
  if (hand_over) spares_->give(std::move(filed.bytes));
  filed.clear();
}

void pass_cache::deliver_kept(sweep_place here, const kept_input& kept, star_delivery& to) {
  if (kept.slices[static_cast<std::size_t>(here.pass - kept.first_pass)].empty()) return;
  // The stretch that holds this input: the one at hand, or the one that
  // begins here.
  std::size_t part = taken_ ? taken_->find(here, next_part_) : 0;
  if (!taken_ || part == taken_->parts.size()) {
    taken_ = handing_back(ahead_->take_kept(here), spares_);
    part = taken_ ? taken_->find(here, 0) : 0;
  }
  if (!taken_ || part == taken_->parts.size() || taken_->parts[part].serial != kept.serial) {
    // Not foreseen, or foreseen from a copy kept before: read here.
    const std::unique_ptr<prepared_stretch> own =
        ahead_->prepare_here({{here, kept.serial, places_of(kept, here.pass)}});
    deliver_runs(writer_, to, own->runs, left_out_);
    read_so_far_.records += own->parts.front().stars_read;
    read_so_far_.runs += static_cast<std::int64_t>(own->parts.front().runs);
    return;
  }
  const prepared_stretch::part& p = taken_->parts[part];
  // The stretch stays with the writer until its records are copied.
  deliver_runs(writer_, to, {taken_->runs, p.first_run, p.runs, p.first_byte, taken_}, left_out_);
  read_so_far_.records += p.stars_read;
  read_so_far_.runs += static_cast<std::int64_t>(p.runs);
  next_part_ = part + 1;
}

read_problem pass_cache::read_afresh(sweep_place here, const std::string& path, star_delivery& to) {
  auto kept = std::make_unique<kept_input>();
  kept->first_pass = here.pass + 1;
  kept->slices.resize(static_cast<std::size_t>(passes_ - here.pass - 1));
  if (const std::unique_ptr<prepared_input> prepared = ahead_->take_read(here, path)) {
    keep_filed(prepared->filed, *kept, to, true);
    shortfall_ = prepared->shortfall;
    // The file is the one decoded: taking it has just identified it again.
    kept->id = prepared->id;
  } else {
    // A decoder of its own for this input: nothing it reads with (a file's
    // lines) stays held after it.
    const std::unique_ptr<input_decoder> decoder =
        catalogues_[here.input.catalogue].description.decoder_at(epoch_);
    filing_.begin(here.pass);
    // An input too large to wait whole is written and kept as it goes.
    filing_.on_spill = [&] { keep_filed(filing_.filed(), *kept, to); };
    const read_problem problem = decoder->decode(here.input.input, path, type_, filing_);
    filing_.on_spill = nullptr;
    if (problem) {
      // Not kept when unreadable: every pass tries the file again, as
      // re-reading does, and writes the stars it gave of this pass.
      filing_.spill_pass_at_hand();
      deliver_runs(writer_, to, filing_.filed().now, left_out_);
      filing_.filed().clear();
      return problem;
    }
    filing_.spill();
    keep_filed(filing_.filed(), *kept, to);
    shortfall_ = decoder->shortfall();
    // A file that vanished meanwhile is read afresh next time.
    if (!identify(path, kept->id)) return std::nullopt;
  }
  kept->serial = ++kept_serials_;
  kept_.keep(here.input, std::move(kept));
  return std::nullopt;
}

read_problem pass_cache::convert(int pass, input_id input, const std::string& folder,
                                 const run_settings& settings, star_delivery& to) {
  const std::string path =
      input_path(folder, catalogues_[input.catalogue].description.inputs[input.input]);
  const sweep_place here{pass, input};
  shortfall_ = {};
  if (const kept_input* kept = kept_.find(input, path)) {
    plan_ahead(here, settings);
    deliver_kept(here, *kept, to);
    return std::nullopt;
  }
  plan_ahead(here, settings);
  return read_afresh(here, path, to);
}

}  // namespace star290
