/*
 * Stands between a conversion run and the window. Most events only store what they bring: texts in
 * shown_text members, which remember whether they were drawn, and figures in plain members. draw()
 * passes what is pending to the view; process_pending_events calls it at the set pace, while
 * boxes, pauses and the run's start and end call it at once. In the other direction, refresh
 * copies controls into the run's settings from a cache that is marked stale wherever the user may
 * have changed a control. begin() must come before each run, as it resets the clock and the
 * figures.
 */
#include "window/window_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "io/grouped_digits.h"
#include "numbers/readable.h"
#include "window/window_texts.h"

namespace star290::window {
progress_figures figures_for(const work_done& done, double elapsed, std::int64_t stars_done,
                             bool finished) {
  progress_figures figures;
  double share = done.share;
  if (finished) share = 1.0;
  // Bar and text both come from this rounded value, so they agree: a share of 0.12345 gives 123
  // and "12.3%". The clamp keeps a share outside 0 to 1 within the bar.
  figures.per_mille = static_cast<int>(std::lround(std::clamp(share, 0.0, 1.0) * 1000.0));
  char percent[16];
  std::snprintf(percent, sizeof percent, "%.1f%%", figures.per_mille / 10.0);
  figures.bar_text = percent;
  // Left empty before any time has passed or any star is done, which also avoids a division by
  // zero.
  const std::string rate =
      elapsed > 0.0 && stars_done > 0
          ? grouped_digits(std::llround(static_cast<double>(stars_done) / elapsed)) + " stars/s"
          : std::string();
  if (finished) {
    figures.details = "done in " + duration_text(elapsed);
  } else if (!done.seconds_left) {
    figures.details = "estimating the time left";  // until the run has shown its pace
  } else {
    figures.details = time_left_text(*done.seconds_left);
  }
  if (!rate.empty()) figures.details += "   " + rate;
  return figures;
}

window_host::window_host(window_view& view) : view_(view) {}

std::string window_host::folder_text(text_box box) const {
  return expand_home(view_.text(box), view_.home_folder());
}

run_settings window_host::settings() const {
  run_settings now;
  now.tycho2 = view_.checked(check_box::tycho2);
  now.ucac4 = view_.checked(check_box::ucac4);
  now.tycho2_folder = folder_text(text_box::tycho2_folder);
  now.ucac4_folder = folder_text(text_box::ucac4_folder);
  now.spinner_position = view_.spinner_position();
  now.magnitude_text = view_.text(text_box::magnitude);
  now.epoch_text = view_.text(text_box::epoch);
  // The first checked button wins.
  constexpr sort_choice choices[] = {sort_choice::tenth, sort_choice::one, sort_choice::three};
  now.sorting = sort_choice::none;
  // The loop index is the view's number for a sorting button, so the order of choices must match
  // it. With no button checked, sorting stays none.
  for (int i = 0; i < 3; ++i) {
    if (view_.sorting_checked(i)) {
      now.sorting = choices[i];
      break;
    }
  }
  now.short_records = view_.checked(check_box::short_records);
  now.abbreviation = view_.text(text_box::abbreviation);
  now.power_down = view_.checked(check_box::power_down);
  return now;
}

const run_settings& window_host::controls() {
  // Reads only the controls that refresh() hands on; the other fields of controls_ keep their
  // defaults and must not be relied on. A new field used in refresh() has to be read here too.
  if (controls_stale_) {
    controls_.tycho2 = view_.checked(check_box::tycho2);
    controls_.ucac4 = view_.checked(check_box::ucac4);
    controls_.tycho2_folder = folder_text(text_box::tycho2_folder);
    controls_.ucac4_folder = folder_text(text_box::ucac4_folder);
    controls_.power_down = view_.checked(check_box::power_down);
    controls_stale_ = false;
  }
  return controls_;
}

// Each moment updates only its own settings, so a control changed during the run takes effect when
// the run next reaches the moment that reads it.
void window_host::refresh(run_settings& settings, settings_moment moment) {
  const run_settings& now = controls();
  switch (moment) {
    case settings_moment::sweep:
      settings.tycho2 = now.tycho2;
      settings.ucac4 = now.ucac4;
      break;
    case settings_moment::input_file:
      // Copied only when changed: a run takes a folder for every input.
      if (settings.tycho2_folder != now.tycho2_folder) settings.tycho2_folder = now.tycho2_folder;
      if (settings.ucac4_folder != now.ucac4_folder) settings.ucac4_folder = now.ucac4_folder;
      break;
    case settings_moment::labelled_record:
      settings.tycho2 = now.tycho2;
      break;
    case settings_moment::completion:
      settings.power_down = now.power_down;
      // Kept for show_completion, which runs after this moment and needs the choice as the run
      // took it, not as the box stands later.
      power_down_at_completion_ = now.power_down;
      break;
  }
}

void window_host::begin(const std::string& output_folder) {
  output_folder_ = output_folder;
  started_ = view_.now();
  // A zero time point normally lies in the past, so the first process_pending_events of the run
  // draws without waiting.
  next_draw_ = {};
  work_ = {};
  stars_done_ = 0;
  finished_ = false;
  progress_drawn_ = false;
  power_down_at_completion_ = false;
  controls_stale_ = true;
}

double window_host::elapsed() const {
  return std::chrono::duration<double>(view_.now() - started_).count();
}

void window_host::draw() {
  if (!status_bar_.drawn) view_.show_status_bar(status_bar_.text);
  if (!caption_.drawn) view_.show_caption(caption_.text);
  if (!state_.drawn) view_.show_state(state_.text);
  // The colour has no drawn flag: a value means it is pending, and the reset below keeps it from
  // being sent again.
  if (state_colour_) view_.show_state_colour(*state_colour_);
  status_bar_.drawn = caption_.drawn = state_.drawn = true;
  state_colour_.reset();
  // The time left and the rate change with the clock: redrawn every time.
  if (!progress_drawn_ || !finished_) {
    // The run's estimate of the time left, less the time since it reported.
    work_done now = work_;
    // The estimate counts down between reports: 60 s left, reported 2.5 s ago, shows as 57.5 s. It
    // stops at zero when a report is overdue.
    if (now.seconds_left) {
      now.seconds_left = std::max(
          *now.seconds_left - std::chrono::duration<double>(view_.now() - work_reported_).count(),
          0.0);
    }
    view_.show_progress(figures_for(now, elapsed(), stars_done_, finished_));
  }
  progress_drawn_ = true;
}

void window_host::process_pending_events() {
  const auto now = view_.now();
  if (now < next_draw_) return;
  // Counted from before the drawing, so its cost is part of the pace: a draw begun at 0 ms that
  // takes 30 ms allows the next at 100 ms, not 130.
  next_draw_ = now + pace;
  draw();
  view_.process_events();
  // Set after the events are processed, since these may have changed the controls; the next
  // refresh() reads them anew.
  controls_stale_ = true;
}

void window_host::sleep_ms(int milliseconds) {
  // A pause: what it shows is drawn before the wait, not after it.
  draw();
  view_.sleep_ms(milliseconds);
  controls_stale_ = true;
}

bool window_host::key_held(control_key key) {
  // F4 ends the run at its next key test; F8 first ends a pause.
  if (closing_) return key != control_key::f7;
  return view_.key_held(key);
}

void window_host::on_run_begun(const run_begun& event) {
  state_.set(event.state_text);
  draw();
}

// Goes straight to the view instead of waiting for draw(). An accepted epoch passes an empty text
// in place of the refusal.
void window_host::on_epoch_checked(const epoch_checked& event) {
  view_.show_epoch(event.epoch_colour, event.accepted ? std::string_view()
                                                      : epoch_refusal(view_.text(text_box::epoch)));
}

bool window_host::answer(const question& asked) {
  // Brings the window up to date before the question appears over it.
  draw();
  controls_stale_ = true;
  return view_.ask({std::string(asked.caption), std::string(asked.text), question_details(asked),
                    message_icon::warning});
}

void window_host::on_progress(const progress_shown& event) {
  status_bar_.set(event.text);
  caption_.set(event.text);
  stars_done_ = event.stars_done;
}

void window_host::on_input_skipped(const input_skipped& event) {
  if (!event.caption.empty()) caption_.set(event.caption);
}

void window_host::on_state(const state_shown& event) {
  state_.set(event.text);
  // A state without a background leaves an earlier colour pending rather than clearing it.
  if (event.background) state_colour_ = event.background;
}

void window_host::on_message(const run_message& event) {
  draw();
  controls_stale_ = true;
  view_.tell({std::string(event.caption), std::string(event.text), {}, event.icon});
}

void window_host::on_work_done(const work_done& event) {
  work_ = event;
  // Must be set together with work_: draw() subtracts the time since this moment from the
  // estimate.
  work_reported_ = view_.now();
}

void window_host::on_run_ended(const run_ended& event) {
  stars_done_ = event.stars_done;
  if (event.outcome == run_outcome::completed) {
    finished_ = true;
    // Forces one more drawing of the progress row, now at 100 %. After it draw() leaves the row
    // alone, so the final time and rate stay fixed.
    progress_drawn_ = false;
    if (event.power_off_requested) status_bar_.set(event.power_off_answer);
  } else if (event.outcome == run_outcome::epoch_refused) {
    // Refused, the run is not running: said in words beside the red box.
    status_bar_.set(epoch_refusal(view_.text(text_box::epoch)));
    state_.set("Stopped");
  }
  draw();
  if (event.outcome == run_outcome::completed) {
    if (event.losses != nullptr && !event.losses->empty())
      view_.tell(lost_inputs_box(event.losses->entries()));
    show_completion(event);
  }
  // Set after the boxes above, so the completion is told while the previous state still shows.
  if (!event.state_text.empty()) {
    state_.set(event.state_text);
    draw();
  }
}

void window_host::show_completion(const run_ended& event) {
  std::string note;
  if (power_down_at_completion_)
    note = power_off_note(event.power_off_requested, event.power_off_answer, event.stars_done);
  // A power-off under way shows no box; one refused says why the computer stays on.
  if (event.power_off_requested && note.empty()) return;
  const box_text box{std::string(event.completion_caption), std::string(event.completion_text),
                     completion_details(output_folder_, note), message_icon::information};
  // The output folder is opened only when the completion box answers true; a failure to open it
  // gets a warning box of its own.
  if (!view_.tell_completion(box)) return;
  if (!view_.open_folder(output_folder_)) {
    view_.tell(
        {view_.program_title(), folder_not_opened(output_folder_), {}, message_icon::warning});
  }
}

}  // namespace star290::window
