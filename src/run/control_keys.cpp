#include "run/control_keys.h"

namespace star290 {
namespace {

constexpr int pause_cycle_ms = 500;

// The end of a pause cycle: F8 ends the pause; a program that is being
// closed ends at once, as the stop key would, rather than after one more file.
bool pause_ends(host& h) {
  if (h.end_requested()) throw program_ended{end_reason::stop_key};
  return h.key_held(control_key::f8);
}

void pause_zones_form(host& h) {
  bool blink = false;
  do {
    blink = !blink;
    h.on_state({true, "Paused", blink ? colour::red : colour::black});
    h.sleep_ms(pause_cycle_ms);
    h.process_pending_events();
  } while (!pause_ends(h));
}

void pause_files_form(host& h) {
  bool blink = false;
  do {
    blink = !blink;
    h.on_state({true, blink ? "PAUSED" : "paused", std::nullopt});
    h.process_pending_events();
    h.sleep_ms(pause_cycle_ms);
  } while (!pause_ends(h));
}

}  // namespace

void poll_control_keys(host& h, sweep_form form, const std::function<void()>& before_holding) {
  // F4 first: F4 and F7 held together stop the program.
  if (h.key_held(control_key::f4)) {
    if (before_holding) before_holding();
    throw program_ended{end_reason::stop_key};
  }
  if (h.key_held(control_key::f7)) {
    if (before_holding) before_holding();
    if (form == sweep_form::zones)
      pause_zones_form(h);
    else
      pause_files_form(h);
  }
  // The zones form keeps the colour of the last pause cycle from here on.
  h.on_state({false, "Running", std::nullopt});
  if (form == sweep_form::zones) h.process_pending_events();
}

}  // namespace star290
