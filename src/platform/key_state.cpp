/*
 * Answers whether a control key is down from one of two sources, chosen once in the constructor.
 * With an X11 connection, the keycodes of the three keys are looked up first, and held() then
 * tests their bits in a briefly cached keymap. Without one, the object filters the application's
 * events and held() reads the flags they leave in down_.
 */
#include "platform/key_state.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <memory>

namespace star290::platform {
namespace {

// How long a keymap read from the X server is taken as the keys' state.
constexpr std::chrono::milliseconds keymap_fresh{20};

// X keysyms of the three keys, in control_key order.
constexpr std::array<xcb_keysym_t, 3> keysyms = {0xffc1, 0xffc4, 0xffc5};  // F4, F7, F8

// The enum's order is the index into keysyms, keycodes_ and down_, so all of them must change
// together.
std::size_t index_of(control_key key) { return static_cast<std::size_t>(key); }

bool control_key_of(int qt_key, control_key& key) {
  switch (qt_key) {
    case Qt::Key_F4:
      key = control_key::f4;
      return true;
    case Qt::Key_F7:
      key = control_key::f7;
      return true;
    case Qt::Key_F8:
      key = control_key::f8;
      return true;
    default:
      return false;
  }
}

// xcb allocates its replies with malloc and leaves freeing them to the caller.
struct free_deleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using xcb_reply = std::unique_ptr<T, free_deleter>;

}  // namespace

key_state::key_state() {
  // The connection belongs to Qt and is only borrowed here, so the destructor does not close it.
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
    x11_ = x11->connection();
  if (x11_ != nullptr) {
    map_keycodes();
  } else {
    qGuiApp->installEventFilter(this);
  }
}

key_state::~key_state() {
  // qGuiApp is null once the application object is gone, and there is then no filter to remove.
  if (x11_ == nullptr && qGuiApp != nullptr) qGuiApp->removeEventFilter(this);
}

bool key_state::held(control_key key) {
  if (x11_ != nullptr) return held_on_x_server(key);
  return down_[index_of(key)];
}

void key_state::map_keycodes() {
  const xcb_setup_t* setup = xcb_get_setup(x11_);
  const int first = setup->min_keycode;
  const int count = setup->max_keycode - setup->min_keycode + 1;
  const xcb_reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
      x11_, xcb_get_keyboard_mapping(x11_, setup->min_keycode, static_cast<std::uint8_t>(count)),
      nullptr));
  // Without a mapping the keycode lists stay empty, and held() answers false for each key.
  if (!mapping) return;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
  const int per_code = mapping->keysyms_per_keycode;
  for (int code = 0; code < count; ++code) {
    // The columns hold a key's symbols under different modifiers and groups; a match in any of
    // them counts, and several keycodes may carry the same symbol.
    for (int column = 0; column < per_code; ++column) {
      const xcb_keysym_t sym = syms[code * per_code + column];
      for (std::size_t k = 0; k < keysyms.size(); ++k)
        if (sym == keysyms[k]) keycodes_[k].push_back(static_cast<std::uint8_t>(first + code));
    }
  }
}

bool key_state::held_on_x_server(control_key key) {
  const auto& codes = keycodes_[index_of(key)];
  if (codes.empty()) return false;
  const auto now = std::chrono::steady_clock::now();
  if (!keymap_known_ || now - keymap_read_ >= keymap_fresh) {
    const xcb_reply<xcb_query_keymap_reply_t> keymap(
        xcb_query_keymap_reply(x11_, xcb_query_keymap(x11_), nullptr));
    // A failed read clears the flag, so the next call asks the server again instead of waiting out
    // the interval.
    keymap_known_ = keymap != nullptr;
    if (!keymap_known_) return false;
    std::copy(std::begin(keymap->keys), std::end(keymap->keys), keymap_.begin());
    keymap_read_ = now;
  }
  for (const std::uint8_t code : codes)
    if ((keymap_[code / 8] & (1u << (code % 8))) != 0) return true;
  return false;
}

bool key_state::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
      const auto* key_event = static_cast<QKeyEvent*>(event);
      control_key key{};
      // Auto-repeat can deliver releases while the key is still down; skipping them keeps the flag
      // set.
      if (!key_event->isAutoRepeat() && control_key_of(key_event->key(), key))
        down_[index_of(key)] = event->type() == QEvent::KeyPress;
      break;
    }
    case QEvent::ApplicationStateChange:
      // Releases are not seen once another program has the keyboard.
      if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() !=
          Qt::ApplicationActive)
        down_ = {};
      break;
    default:
      break;
  }
  // The base class returns false, so the events still reach their receivers.
  return QObject::eventFilter(watched, event);
}

}  // namespace star290::platform
