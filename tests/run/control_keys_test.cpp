/*
 * Calls poll_control_keys on a fake_host and compares the host's trace with the exact calls
 * expected. The keys for the first poll go into held_at_poll[1], which has to be filled in before
 * the call. The zones and files forms differ in their pause texts and in whether events come
 * before or after the sleep, so each pause order has its own test.
 */
#include "run/control_keys.h"

#include <gtest/gtest.h>

#include "support/fake_host.h"

namespace star290 {
namespace {

using testing::fake_host;
using strings = std::vector<std::string>;

TEST(ControlKeys, NoKeyShowsRunningAndTheUcac4FormProcessesEvents) {
  fake_host ucac4_host;
  poll_control_keys(ucac4_host, sweep_form::zones);
  EXPECT_EQ(ucac4_host.trace, (strings{"state:Running", "events"}));

  fake_host tycho2_host;
  poll_control_keys(tycho2_host, sweep_form::files);
  EXPECT_EQ(tycho2_host.trace, (strings{"state:Running"}));
}

TEST(ControlKeys, F4EndsTheProgramEvenWithF7Held) {
  fake_host h;
  h.held_at_poll[1] = {control_key::f4, control_key::f7};
  try {
    poll_control_keys(h, sweep_form::zones);
    FAIL() << "F4 did not end the program";
  } catch (const program_ended& ended) {
    EXPECT_EQ(ended.reason, end_reason::stop_key);
  }
  // An empty trace shows that F4 wins over F7: neither a paused nor a running state was shown
  // before the exception.
  EXPECT_TRUE(h.trace.empty());
}

TEST(ControlKeys, Ucac4PauseAlternatesColoursAndKeepsTheLastOne) {
  fake_host h;
  h.held_at_poll[1] = {control_key::f7};
  h.pause_cycles = 3;
  poll_control_keys(h, sweep_form::zones);
  const strings cycle_red{"state:Paused", "colour:red", "sleep:500", "events"};
  const strings cycle_black{"state:Paused", "colour:black", "sleep:500", "events"};
  strings expected;
  // Three cycles give red, black, red, and no colour call follows, so the last red stays.
  for (const auto* cycle : {&cycle_red, &cycle_black, &cycle_red})
    expected.insert(expected.end(), cycle->begin(), cycle->end());
  expected.insert(expected.end(), {"state:Running", "events"});
  EXPECT_EQ(h.trace, expected);
}

TEST(ControlKeys, Tycho2PauseAlternatesTextsAndProcessesEventsBeforeSleeping) {
  fake_host h;
  h.held_at_poll[1] = {control_key::f7};
  h.pause_cycles = 2;
  poll_control_keys(h, sweep_form::files);
  EXPECT_EQ(h.trace, (strings{"state:PAUSED", "events", "sleep:500", "state:paused", "events",
                              "sleep:500", "state:Running"}));
}

TEST(ControlKeys, F7WithF8HeldPausesForOneCycle) {
  fake_host h;
  h.held_at_poll[1] = {control_key::f7, control_key::f8};
  // The host allows 100 cycles, so the single sleep comes from F8 and not from this limit.
  h.pause_cycles = 100;
  poll_control_keys(h, sweep_form::zones);
  EXPECT_EQ(h.count("sleep:500"), 1);
}

TEST(ControlKeys, F8AloneDoesNothing) {
  fake_host h;
  h.held_at_poll[1] = {control_key::f8};
  poll_control_keys(h, sweep_form::files);
  EXPECT_EQ(h.trace, (strings{"state:Running"}));
}

}  // namespace
}  // namespace star290
