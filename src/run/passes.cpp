#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/file_identity.h"
#include "io/io_error.h"
#include "numbers/numbers.h"
#include "numbers/pass_plan.h"
#include "run/control_keys.h"
#include "run/input_losses.h"
#include "run/pass_cache.h"
#include "run/run_log.h"
#include "run/run_steps.h"
#include "run/work_meter.h"
#include "tycho2/tycho_conversion.h"
#include "ucac4/zone_conversion.h"

namespace star290 {
namespace {

constexpr int ucac4_zone_count = 900;

// Where the run stands, for the host's progress display.
struct progress_counter {
  int pass = 0;
  int pass_estimate = 0;
  int files_per_pass = 0;
  int file = 0;
  std::function<void()> before_holding;  // puts buffered records on disk
  work_meter* work = nullptr;
  // The inputs' sizes on disk as the run starts, by slot (the Tycho-2 files,
  // then the zones): the work a file is worth when it is read.
  std::vector<std::int64_t> input_bytes;
  // What the inputs could not give, met so far.
  input_losses losses;
};

// The size on disk of the file a reader opens for `path`; 0 when there is none.
std::int64_t bytes_on_disk(const std::string& path) {
  file_identity id;
  return identify(path, id) ? static_cast<std::int64_t>(id.size) : 0;
}

// An input file's work is done: read from disk, or taken from the cache.
void count_work(host& h, const progress_counter& progress, const pass_cache* cache,
                std::size_t slot, bool tycho2, std::int64_t records_before) {
  if (cache != nullptr && progress.pass > 1) {
    progress.work->file_from_cache(cache->records_read() - records_before);
  } else {
    progress.work->file_read(progress.input_bytes[slot], tycho2,
                             cache != nullptr ? cache->kept_records() : 0);
  }
  h.on_work_done(progress.work->reading());
}

// The progress text of the input just converted (Tycho-2) or about to be
// (UCAC4), in the status bar and then the caption.
void show_progress(host& h, run_state& run, catalogue_id catalogue, int input,
                   const std::string& name) {
  const bool tycho2 = catalogue == catalogue_id::tycho2;
  progress_text(run, tycho2, name, run.progress);
  progress_shown shown;
  shown.catalogue = catalogue;
  shown.input = input;
  shown.name = name;
  shown.stars_done = run.stars_done;
  shown.uc4_stars = run.uc4_stars;
  shown.text = run.progress;
  shown.status_cleared = !tycho2;  // the UCAC4 form empties the status bar first
  h.on_progress(shown);
}

void tell_input_begun(host& h, progress_counter& progress, catalogue_id catalogue, int input,
                      const std::string& name, const std::string& path) {
  input_begun begun;
  begun.catalogue = catalogue;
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
                 const std::string& name, const std::string& path, const read_result& problem,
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
void tell_skipped(host& h, catalogue_id catalogue, int input, const std::string& name,
                  const input_problem& problem) {
  h.beep();
  // A Tycho-2 file that failed to load names itself in the caption.
  const std::string caption =
      catalogue == catalogue_id::tycho2 ? "Error reading file: " + problem.path : std::string();
  input_skipped skipped;
  skipped.catalogue = catalogue;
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

// "z001" to "z900", made once.
const std::string& zone_name(std::int32_t zone) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (std::int32_t z = 1; z <= ucac4_zone_count; ++z) {
      all.push_back(int_text(z + 1000));
      all.back()[0] = 'z';
    }
    return all;
  }();
  return names[static_cast<std::size_t>(zone - 1)];
}

const std::string& tycho_name(int index) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (int i = 0; i < tycho_file_count; ++i) all.push_back(tycho_file_name(i));
    return all;
  }();
  return names[static_cast<std::size_t>(index)];
}

void sweep_tycho_files(host& h, run_state& run, tycho_reader& tycho, progress_counter& progress,
                       pass_cache* cache) {
  for (run.tycho_file_index = 0; run.tycho_file_index < tycho_file_count; ++run.tycho_file_index) {
    const int input = run.tycho_file_index;
    const std::string& name = tycho_name(input);
    h.refresh(run.settings, settings_moment::input_file);
    const std::string path = input_path(run.settings.tycho2_folder, name);
    tell_input_begun(h, progress, catalogue_id::tycho2, input, name, path);
    conversion_target target{run.files, run.record, run.stars_done};
    const std::int64_t records_before = cache != nullptr ? cache->records_read() : 0;
    const std::int32_t stars_before = run.stars_done;
    read_result problem;
    read_shortfall shortfall;
    if (cache != nullptr) {
      problem = cache->convert_tycho(progress.pass - 1, tycho, path, input, target);
      shortfall = cache->last_shortfall();
    } else {
      problem = load_tycho_file(path, tycho.list);
      if (!problem) shortfall = convert_tycho_file(tycho, input, run.window(), target);
    }
    count_work(h, progress, cache, static_cast<std::size_t>(input), true, records_before);
    note_losses(progress, catalogue_id::tycho2, input, name, path, problem, shortfall,
                run.stars_done - stars_before);
    // Nothing of a file that failed to load reaches the area files.
    if (problem) tell_skipped(h, catalogue_id::tycho2, input, name, *problem);
    poll_control_keys(h, key_form::tycho2, progress.before_holding);
    show_progress(h, run, catalogue_id::tycho2, input, name);
    h.process_pending_events();
  }
}

void sweep_ucac4_zones(host& h, run_state& run, ucac4_reader& ucac4, progress_counter& progress,
                       pass_cache* cache) {
  // Read again for every record that carries the Tycho-2 label.
  const std::function<bool()> tycho2_selected = [&h, &run] {
    h.refresh(run.settings, settings_moment::labelled_record);
    return run.settings.tycho2;
  };
  for (run.ucac4_zone = 1; run.ucac4_zone <= ucac4_zone_count; ++run.ucac4_zone) {
    const int input = run.ucac4_zone - 1;
    run.zone_file_name = zone_name(run.ucac4_zone);
    show_progress(h, run, catalogue_id::ucac4, input, run.zone_file_name);
    h.process_pending_events();
    h.refresh(run.settings, settings_moment::input_file);
    const std::string path = input_path(run.settings.ucac4_folder, run.zone_file_name);
    tell_input_begun(h, progress, catalogue_id::ucac4, input, run.zone_file_name, path);
    conversion_target target{run.files, run.record, run.stars_done};
    const std::int64_t records_before = cache != nullptr ? cache->records_read() : 0;
    const std::int32_t stars_before = run.stars_done;
    const read_result problem =
        cache != nullptr ? cache->convert_zone(progress.pass - 1, ucac4, path, run.ucac4_zone,
                                               tycho2_selected, target, run.uc4_stars)
                         : convert_ucac4_zone(ucac4, path, run.ucac4_zone, run.window(),
                                              tycho2_selected, target, run.uc4_stars);
    count_work(h, progress, cache, static_cast<std::size_t>(tycho_file_count + input), false,
               records_before);
    note_losses(progress, catalogue_id::ucac4, input, run.zone_file_name, path, problem,
                cache != nullptr ? cache->last_shortfall() : ucac4.shortfall,
                run.stars_done - stars_before);
    if (problem) tell_skipped(h, catalogue_id::ucac4, input, run.zone_file_name, *problem);
    poll_control_keys(h, key_form::ucac4, progress.before_holding);
  }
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

void progress_text(const run_state& run, bool tycho2_form, const std::string& file_name,
                   std::string& text) {
  // Built in place: a run shows it once per input file of every pass.
  text.assign(run.pass_magnitudes);
  text.append(tycho2_form ? "   File: " : "    Zone: ");
  text.append(file_name);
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
  const std::vector<magnitude_window> plan = pass_plan(run.sort_step, run.max_magnitude);
  // The epoch is given to the readers once, here; everything that decodes
  // stars takes it from them.
  tycho_reader tycho{tycho_decoder{run.epoch}};
  ucac4_reader zones{ucac4_decoder{run.epoch}};
  std::unique_ptr<area_writer> writer;
  std::unique_ptr<pass_cache> cache;
  if (options.strategy == read_strategy::cached) {
    writer = std::make_unique<area_writer>(run.files, run.record);
    cache = std::make_unique<pass_cache>(plan, run.record, zones.decoder, tycho.decoder,
                                         options.output_dir, *writer, options.cache_chunk);
  }
  // The work ahead, from the inputs selected as the run starts.
  const run_settings& settings = run.settings;
  progress_counter progress;
  progress.input_bytes.assign(tycho_file_count + ucac4_zone_count, 0);
  std::int64_t tycho2_bytes = 0;
  std::int64_t ucac4_bytes = 0;
  int input_files = 0;
  if (settings.tycho2) {
    for (int index = 0; index < tycho_file_count; ++index) {
      std::int64_t& bytes = progress.input_bytes[static_cast<std::size_t>(index)];
      bytes = bytes_on_disk(input_path(settings.tycho2_folder, tycho_name(index)));
      tycho2_bytes += bytes;
    }
    input_files += tycho_file_count;
  }
  if (settings.ucac4) {
    for (std::int32_t zone = 1; zone <= ucac4_zone_count; ++zone) {
      std::int64_t& bytes =
          progress.input_bytes[static_cast<std::size_t>(tycho_file_count + zone - 1)];
      bytes = bytes_on_disk(input_path(settings.ucac4_folder, zone_name(zone)));
      ucac4_bytes += bytes;
    }
    input_files += ucac4_zone_count;
  }
  work_meter work(static_cast<int>(plan.size()), tycho2_bytes, ucac4_bytes, input_files,
                  cache != nullptr, run.begun);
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
    h.refresh(run.settings, settings_moment::sweep);
    const bool tycho2 = settings.tycho2;
    progress.files_per_pass =
        (tycho2 ? tycho_file_count : 0) + (settings.ucac4 ? ucac4_zone_count : 0);
    if (tycho2) sweep_tycho_files(h, run, tycho, progress, cache.get());
    // The UCAC4 box is read again when its sweep starts, after the Tycho-2 sweep.
    h.refresh(run.settings, settings_moment::sweep);
    if (settings.ucac4) sweep_ucac4_zones(h, run, zones, progress, cache.get());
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
  cache.reset();
  writer.reset();
  complete_run(h, options, run, progress.losses);
}

}  // namespace star290
