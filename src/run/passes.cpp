#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/file_identity.h"
#include "io/io_error.h"
#include "numbers/numbers.h"
#include "numbers/pass_plan.h"
#include "run/control_keys.h"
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
  h.work_done(progress.work->share());
}

void show_progress(host& h, const std::string& text) {
  h.set_status_bar(text);
  h.set_caption(text);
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
    const std::string& name = tycho_name(run.tycho_file_index);
    h.progress_point(progress.pass, progress.pass_estimate, ++progress.file,
                     progress.files_per_pass);
    const std::string path = input_path(h.tycho2_folder(), name);
    conversion_target target{run.files, run.record, run.stars_done};
    const std::int64_t records_before = cache != nullptr ? cache->records_read() : 0;
    read_problem problem;
    if (cache != nullptr) {
      problem = cache->convert_tycho(progress.pass - 1, tycho, path, run.tycho_file_index, target);
    } else {
      problem = load_tycho_file(path, tycho.list);
      if (!problem) convert_tycho_file(tycho, run.tycho_file_index, run.window(), target);
    }
    count_work(h, progress, cache, static_cast<std::size_t>(run.tycho_file_index), true,
               records_before);
    if (problem) {
      // Nothing of a file that failed to load reaches the area files.
      h.beep();
      h.set_caption("Error reading file: " + problem->path);
      h.input_unreadable(problem->path, problem->reason);
    }
    poll_control_keys(h, key_form::tycho2, progress.before_holding);
    show_progress(h, progress_text(run, true, name));
    h.process_pending_events();
  }
}

void sweep_ucac4_zones(host& h, run_state& run, ucac4_reader& ucac4, progress_counter& progress,
                       pass_cache* cache) {
  const std::function<bool()> tycho2_selected = [&h] { return h.tycho2_selected(); };
  for (run.ucac4_zone = 1; run.ucac4_zone <= ucac4_zone_count; ++run.ucac4_zone) {
    run.zone_file_name = zone_name(run.ucac4_zone);
    h.set_status_bar("");
    show_progress(h, progress_text(run, false, run.zone_file_name));
    h.process_pending_events();
    h.progress_point(progress.pass, progress.pass_estimate, ++progress.file,
                     progress.files_per_pass);
    const std::string path = input_path(h.ucac4_folder(), run.zone_file_name);
    conversion_target target{run.files, run.record, run.stars_done};
    const std::int64_t records_before = cache != nullptr ? cache->records_read() : 0;
    const read_problem problem =
        cache != nullptr ? cache->convert_zone(progress.pass - 1, ucac4, path, run.ucac4_zone,
                                               tycho2_selected, target, run.uc4_stars)
                         : convert_ucac4_zone(ucac4, path, run.ucac4_zone, run.window(),
                                              tycho2_selected, target, run.uc4_stars);
    count_work(h, progress, cache, static_cast<std::size_t>(tycho_file_count + run.ucac4_zone - 1),
               false, records_before);
    if (problem) {
      h.beep();
      h.input_unreadable(problem->path, problem->reason);
    }
    poll_control_keys(h, key_form::ucac4, progress.before_holding);
  }
}

void complete_run(host& h, const run_options& options, run_state& run) {
  const std::string ready = "Ready.   Stars done:" + int_text(run.stars_done);
  write_log(options.output_dir, h.local_time(), false, ready);
  h.log_line(ready);
  if (h.power_down_enabled() && run.stars_done > 100)
    h.set_status_bar(h.power_off());
  else
    h.show_completion(ready, "Ready");
  h.set_run_state("Finished");
}

}  // namespace

std::string progress_text(const run_state& run, bool tycho2_form, const std::string& file_name) {
  return run.pass_magnitudes + (tycho2_form ? "   File: " : "    Zone: ") + file_name +
         "    Stars done: " + int_text(run.stars_done) + "   UC4_stars: " + int_text(run.uc4_stars);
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
  progress_counter progress;
  progress.input_bytes.assign(tycho_file_count + ucac4_zone_count, 0);
  std::int64_t tycho2_bytes = 0;
  std::int64_t ucac4_bytes = 0;
  int input_files = 0;
  if (h.tycho2_selected()) {
    const std::string folder = h.tycho2_folder();
    for (int index = 0; index < tycho_file_count; ++index) {
      std::int64_t& bytes = progress.input_bytes[static_cast<std::size_t>(index)];
      bytes = bytes_on_disk(input_path(folder, tycho_name(index)));
      tycho2_bytes += bytes;
    }
    input_files += tycho_file_count;
  }
  if (h.ucac4_selected()) {
    const std::string folder = h.ucac4_folder();
    for (std::int32_t zone = 1; zone <= ucac4_zone_count; ++zone) {
      std::int64_t& bytes =
          progress.input_bytes[static_cast<std::size_t>(tycho_file_count + zone - 1)];
      bytes = bytes_on_disk(input_path(folder, zone_name(zone)));
      ucac4_bytes += bytes;
    }
    input_files += ucac4_zone_count;
  }
  work_meter work(static_cast<int>(plan.size()), tycho2_bytes, ucac4_bytes, input_files,
                  cache != nullptr);
  progress.work = &work;
  progress.pass_estimate = static_cast<int>(plan.size());
  if (writer) progress.before_holding = [&writer] { writer->close_files(); };
  for (const magnitude_window& window : plan) {
    run.pass_low = window.pass_low;
    run.pass_width = window.pass_width;
    ++progress.pass;
    progress.file = 0;
    run.pass_magnitudes = "Now doing magnitude: " + one_decimal_text(run.pass_low) + " to " +
                          one_decimal_text(run.pass_low + run.pass_width);
    const bool tycho2 = h.tycho2_selected();
    const bool ucac4 = h.ucac4_selected();
    progress.files_per_pass = (tycho2 ? tycho_file_count : 0) + (ucac4 ? ucac4_zone_count : 0);
    if (tycho2) sweep_tycho_files(h, run, tycho, progress, cache.get());
    // The UCAC4 box is read when its sweep starts, after the Tycho-2 sweep.
    if (h.ucac4_selected()) sweep_ucac4_zones(h, run, zones, progress, cache.get());
    if (writer) writer->flush();  // the pass is on disk before its log line
    work.pass_done();
    h.work_done(work.share());
    const std::string line = "Up_to_mag " + up_to_mag_number(run.window(), h.decimal_separator()) +
                             " stars_done:" + int_text(run.stars_done);
    write_log(options.output_dir, h.local_time(), false, line);
    h.log_line(line);
  }
  // The cache folder (as large as the catalogues) goes before the completion
  // box, which may wait for hours, and before a power-off, which leaves no
  // time to remove it. Every pass has been written already.
  cache.reset();
  writer.reset();
  complete_run(h, options, run);
}

}  // namespace star290
