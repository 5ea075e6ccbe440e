#include "platform/key_state_windows.h"

#include <windows.h>

namespace star290::platform {

bool key_held_now(control_key key) {
  int virtual_key = VK_F4;
  if (key == control_key::f7) virtual_key = VK_F7;
  if (key == control_key::f8) virtual_key = VK_F8;
  // The high bit: down now. (The low bit, pressed since the last call, is
  // not asked: a key pressed and let go between two tests does not count.)
  return (GetAsyncKeyState(virtual_key) & 0x8000) != 0;
}

}  // namespace star290::platform
