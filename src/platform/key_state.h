// Whether F4, F7 or F8 is held down at the moment of asking.
//
// On X11 the answer comes from the X server's keymap, so the keys act
// whatever window has the focus, another program's included. Where that is
// X server's keymap is read at most once every 20 milliseconds: a run tests
// the keys once per input file, thousands of times a second, and a round trip
// to the X server for each would cost more than the conversion. A key held by
// a hand lasts far longer than that. Where the keymap is
// not available (Wayland, the offscreen platform) an application-wide event
// filter follows the presses and releases that reach this program's windows:
// a key then counts only while one of them is active.
#pragma once

#include <QObject>
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/control_key.h"

struct xcb_connection_t;

namespace star290::platform {

class key_state : public QObject {
 public:
  // Needs the QGuiApplication to exist; watches the keys until destroyed.
  key_state();
  ~key_state() override;
  key_state(const key_state&) = delete;
  key_state& operator=(const key_state&) = delete;

  bool held(control_key key);
  // Whether the keymap of the X server is read (else the event filter).
  bool reads_x_server() const { return x11_ != nullptr; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool held_on_x_server(control_key key);
  void map_keycodes();

  xcb_connection_t* x11_ = nullptr;
  std::array<std::uint8_t, 32> keymap_{};  // the last one read: a bit per keycode
  std::chrono::steady_clock::time_point keymap_read_{};
  bool keymap_known_ = false;
  std::array<std::vector<std::uint8_t>, 3> keycodes_;  // by control_key, on X11
  std::array<bool, 3> down_{};                         // by control_key, else
};

}  // namespace star290::platform
