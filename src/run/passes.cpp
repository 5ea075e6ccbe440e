#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "io/file_identity.h"
#include "io/io_error.h"
#include "io/process.h"
#include "numbers/numbers.h"
#include "numbers/pass_plan.h"
#include "run/catalogue_list.h"
#include "run/control_keys.h"
#include "run/input_losses.h"
#include "run/pass_cache.h"
#include "run/reread.h"
#include "run/run_log.h"
#include "run/run_steps.h"
#include "run/work_meter.h"

namespace star290 {
namespace {

// Threads that write the area files while the run goes on: copying a
// database's gigabyte into the files is the most the run's own thread would
// do otherwise. A few are enough to keep up with every core decoding.
int area_writing_threads() {
  const int cores = usable_cores();
  return std::clamp(cores / 4, 1, 4);
}

// Where the run stands, for the host's progress display.
struct progress_counter {
  int pass = 0;
  int pass_estimate = 0;
  int files_per_pass = 0;
  int file = 0;
  std::function<void()> before_holding;  // puts buffered records on disk
  work_meter* work = nullptr;
  // The work each input is worth when it is read, by catalogue and input:
  // its size on disk as the run starts.
  std::vector<std::vector<std::int64_t>> input_bytes;
  // What the inputs could not give, met so far.
  input_losses losses;
};

// How the passes read their inputs: through the pass cache, or (re-reading)
// with a decoder for each catalogue. And the catalogues' merge rules: for a
// catalogue whose labelled stars yield to another, whether that one is
// selected, read again for every labelled star.
struct input_reading {
  pass_cache* cache = nullptr;
  std::vector<std::unique_ptr<input_decoder>> decoders;
  std::vector<std::function<bool()>> labelled_left_out;
};

// The size on disk of the file a reader opens for `path`; 0 when there is none.
std::int64_t bytes_on_disk(const std::string& path) {
  file_identity id;
  return identify(path, id) ? static_cast<std::int64_t>(id.size) : 0;
}

// An input file's work is done: read from disk, or taken from the cache.
void count_work(host& h, const progress_counter& progress, const pass_cache* cache, input_id input,
                const pass_cache::read_back& before) {
  if (cache != nullptr && progress.pass > 1) {
    const pass_cache::read_back& now = cache->read_so_far();
    progress.work->file_from_cache(input.catalogue, now.records - before.records,
                                   now.runs - before.runs);
  } else {
    work_meter::kept_work kept;
    if (cache != nullptr) {
      kept = {cache->kept_for_later().records, cache->kept_slices(), cache->kept_for_later().runs};
    }
    progress.work->file_read(input.catalogue, progress.input_bytes[input.catalogue][input.input],
                             kept);
  }
  h.on_work_done(progress.work->reading());
}

// The progress text of the input just converted (files form) or about to be
// (zones form), in the status bar and then the caption.
void show_progress(host& h, run_state& run, const run_catalogue& listed, int input,
                   const std::string& name) {
  progress_text(run, listed.form, name, run.progress);
  progress_shown shown;
  shown.catalogue = listed.id;
  shown.input = input;
  shown.name = name;
  shown.stars_done = run.stars_done;
  shown.uc4_stars = run.uc4_stars;
  shown.text = run.progress;
  shown.status_cleared = listed.form == sweep_form::zones;  // it empties the status bar first
  h.on_progress(shown);
}

void tell_input_begun(host& h, progress_counter& progress, const run_catalogue& listed, int input,
                      const std::string& name, const std::string& path) {
  input_begun begun;
  begun.catalogue = listed.id;
  begun.input = input;
  begun.name = name;
  begun.path = path;
  begun.file = ++progress.file;
  begun.files_per_pass = progress.files_per_pass;
  h.on_input_begun(begun);
}

// Notes what an input converted just now could not give: the problem that
// ended it, or what its reader left out of it.
void note_losses(progress_counter& progress, catalogue_id catalogue, int input,
                 const std::string& name, const std::string& path, const read_problem& problem,
                 const read_shortfall& shortfall, std::int64_t stars_written) {
  if (problem) {
    progress.losses.note_problem(catalogue, input, name, *problem, stars_written);
  } else {
    progress.losses.note_shortfall(catalogue, input, name, path, shortfall);
  }
}

skip_reason reason_of(const input_problem& problem) {
  if (problem.code == ENOENT) return skip_reason::missing;
  if (problem.code == 0 || problem.code == EBADMSG) return skip_reason::damaged;
  return skip_reason::unreadable;
}

// An input that gave no stars: the beep, then the host hears which and why.
void tell_skipped(host& h, const run_catalogue& listed, int input, const std::string& name,
                  const input_problem& problem) {
  h.beep();
  // The files form names a file that could not be read in the caption.
  const std::string caption =
      listed.form == sweep_form::files ? "Error reading file: " + problem.path : std::string();
  input_skipped skipped;
  skipped.catalogue = listed.id;
  skipped.input = input;
  skipped.name = name;
  skipped.path = problem.path;
  skipped.why = reason_of(problem);
  skipped.code = problem.code;
  skipped.reason = problem.reason;
  skipped.caption = caption;
  skipped.part_way = problem.part_way;
  h.on_input_skipped(skipped);
}

// One sweep: every input of the catalogue at place `place` of the list.
void sweep(host& h, run_state& run, const run_catalogue& listed, std::size_t place,
           input_reading& reading, progress_counter& progress) {
  const sweep_form form = listed.form;
  std::function<bool()>& left_out = reading.labelled_left_out[place];
  star_delivery to{run.stars_done, form == sweep_form::zones ? &run.uc4_stars : nullptr,
                   left_out ? &left_out : nullptr};
  const std::vector<std::string>& names = listed.description.inputs;
  for (input_id input{place, 0}; input.input < names.size(); ++input.input) {
    const std::string& name = names[input.input];
    const int number = static_cast<int>(input.input);
    if (form == sweep_form::zones) {
      show_progress(h, run, listed, number, name);
      h.process_pending_events();
    }
    h.refresh(run.settings, settings_moment::input_file);
    // A copy: a refresh while the input is read may change the settings.
    const std::string folder = listed.folder(run.settings);
    const std::string path = input_path(folder, name);
    tell_input_begun(h, progress, listed, number, name, path);
    pass_cache* cache = reading.cache;
    const pass_cache::read_back before =
        cache != nullptr ? cache->read_so_far() : pass_cache::read_back{};
    const std::int32_t stars_before = run.stars_done;
    const read_problem problem =
        cache != nullptr ? cache->convert(progress.pass - 1, input, folder, run.settings, to)
                         : reread_input(*reading.decoders[place], input.input, path, run.window(),
                                        run.files, run.record, to);
    count_work(h, progress, cache, input, before);
    note_losses(progress, listed.id, number, name, path, problem,
                cache != nullptr ? cache->last_shortfall() : reading.decoders[place]->shortfall(),
                run.stars_done - stars_before);
    // Nothing of an input that could not be read reaches the area files.
    if (problem) tell_skipped(h, listed, number, name, *problem);
    poll_control_keys(h, form, progress.before_holding);
    if (form == sweep_form::files) {
      show_progress(h, run, listed, number, name);
      h.process_pending_events();
    }
  }
}

// The merge rules of the listed catalogues, as input_reading holds them.
std::vector<std::function<bool()>> merge_rules(host& h, run_state& run,
                                               std::span<const run_catalogue> catalogues) {
  std::vector<std::function<bool()>> rules(catalogues.size());
  for (std::size_t place = 0; place < catalogues.size(); ++place) {
    const std::string& other = catalogues[place].description.labelled_stars_yield_to;
    for (const run_catalogue& listed : catalogues) {
      if (other.empty() || listed.description.name != other) continue;
      rules[place] = [&h, &run, &listed] {
        h.refresh(run.settings, settings_moment::labelled_record);
        return listed.selected(run.settings);
      };
    }
  }
  return rules;
}

void complete_run(host& h, const run_options& options, run_state& run, const input_losses& losses) {
  const std::string ready = "Ready.   Stars done:" + int_text(run.stars_done);
  write_log(options.output_dir, h.local_time(), false, ready);
  h.on_log_written({log_line_kind::ready, ready});
  h.refresh(run.settings, settings_moment::completion);
  run_ended ended;
  ended.outcome = run_outcome::completed;
  ended.stars_done = run.stars_done;
  ended.uc4_stars = run.uc4_stars;
  std::string answer;
  if (run.settings.power_down && run.stars_done > 100) {
    answer = h.power_off();
    ended.power_off_requested = true;
    ended.power_off_answer = answer;
  }
  ended.completion_text = ready;
  ended.completion_caption = "Ready";
  ended.state_text = "Finished";
  ended.losses = &losses;
  h.on_run_ended(ended);
}

}  // namespace

void progress_text(const run_state& run, sweep_form form, const std::string& input_name,
                   std::string& text) {
  // Built in place: a run shows it once per input file of every pass.
  text.assign(run.pass_magnitudes);
  text.append(form == sweep_form::files ? "   File: " : "    Zone: ");
  text.append(input_name);
  text.append("    Stars done: ");
  append_int_text(text, run.stars_done);
  text.append("   UC4_stars: ");
  append_int_text(text, run.uc4_stars);
}

std::string up_to_mag_number(const magnitude_window& window, std::string_view separator) {
  // The sum as the log sees it: extended, not rounded to a double.
  return general_number_text(static_cast<long double>(window.pass_low) + window.pass_width,
                             separator);
}

void run_passes(host& h, const run_options& options, run_state& run) {
  const std::span<const run_catalogue> catalogues = options.catalogues;
  const std::vector<magnitude_window> plan = pass_plan(run.sort_step, run.max_magnitude);
  input_reading reading;
  reading.labelled_left_out = merge_rules(h, run, catalogues);
  std::unique_ptr<area_writer> writer;
  std::unique_ptr<pass_cache> cache;
  // The epoch is given to the decoders once, here; everything that decodes
  // stars takes it from them.
  if (options.strategy == read_strategy::cached) {
    writer = std::make_unique<area_writer>(run.files, run.record, area_writing_threads());
    cache =
        std::make_unique<pass_cache>(plan, catalogues, run.epoch, run.record, options.output_dir,
                                     *writer, options.gather_limit, options.ahead_limit);
    reading.cache = cache.get();
  } else {
    for (const run_catalogue& listed : catalogues)
      reading.decoders.push_back(listed.description.decoder_at(run.epoch));
  }
  // The work ahead, from the inputs selected as the run starts.
  const run_settings& settings = run.settings;
  progress_counter progress;
  std::vector<work_meter::catalogue_work> ahead;
  int input_files = 0;
  for (const run_catalogue& listed : catalogues) {
    const catalogue& description = listed.description;
    std::vector<std::int64_t>& sizes =
        progress.input_bytes.emplace_back(description.inputs.size(), 0);
    work_meter::catalogue_work& about = ahead.emplace_back();
    about.cost_per_byte = description.cost_per_byte;
    about.record_bytes = static_cast<double>(description.bytes_per_star);
    if (!listed.selected(settings)) continue;
    const std::string& folder = listed.folder(settings);
    for (std::size_t input = 0; input < sizes.size(); ++input) {
      sizes[input] = bytes_on_disk(input_path(folder, description.inputs[input]));
      about.bytes += sizes[input];
    }
    about.files = static_cast<int>(sizes.size());
    input_files += about.files;
    if (cache != nullptr && about.files > 0)
      about.side_by_side = cache->side_by_side(ahead.size() - 1, about.bytes / about.files);
  }
  work_meter work(static_cast<int>(plan.size()), ahead, input_files, cache != nullptr,
                  cache != nullptr ? area_writing_threads() : 1, run.begun);
  progress.work = &work;
  progress.pass_estimate = static_cast<int>(plan.size());
  if (writer) progress.before_holding = [&writer] { writer->close_files(); };
  for (const magnitude_window& window : plan) {
    run.pass_low = window.pass_low;
    run.pass_width = window.pass_width;
    ++progress.pass;
    progress.file = 0;
    const std::string from = one_decimal_text(run.pass_low);
    const std::string to = one_decimal_text(run.pass_low + run.pass_width);
    run.pass_magnitudes = "Now doing magnitude: " + from + " to " + to;
    h.on_pass_begun({progress.pass, progress.pass_estimate, window, from, to});
    // Each box is read again as its sweep starts, after the sweeps before it.
    for (std::size_t place = 0; place < catalogues.size(); ++place) {
      h.refresh(run.settings, settings_moment::sweep);
      if (place == 0) {
        // The inputs this pass expects, from the boxes as it begins.
        progress.files_per_pass = 0;
        for (const run_catalogue& listed : catalogues) {
          if (listed.selected(settings))
            progress.files_per_pass += static_cast<int>(listed.description.inputs.size());
        }
      }
      if (catalogues[place].selected(settings))
        sweep(h, run, catalogues[place], place, reading, progress);
    }
    if (writer) writer->flush();  // the pass is on disk before its log line
    work.pass_done();
    h.on_work_done(work.reading());
    const std::string line = "Up_to_mag " + up_to_mag_number(run.window(), h.decimal_separator()) +
                             " stars_done:" + int_text(run.stars_done);
    write_log(options.output_dir, h.local_time(), false, line);
    h.on_log_written({log_line_kind::pass_done, line});
    h.on_pass_ended({progress.pass, progress.pass_estimate, &progress.losses});
  }
  // Every pass has been written already; the area files are closed, each
  // close checked, before the log says the run is done.
  if (writer) writer->close_files();
  // The cache folder (as large as the catalogues) goes before the completion
  // box, which may wait for hours, and before a power-off, which leaves no
  // time to remove it.
  reading.cache = nullptr;
  cache.reset();
  writer.reset();
  complete_run(h, options, run, progress.losses);
}

}  // namespace star290
