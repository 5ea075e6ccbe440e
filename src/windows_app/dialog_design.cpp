#include "windows_app/dialog_design.h"

#include <cstdint>
#include <cstring>

namespace star290::windows_app {
namespace {

// Reads the words of an extended dialog template (DLGTEMPLATEEX and its
// DLGITEMTEMPLATEEX items: fixed fields, then variable-length names).
class template_reader {
 public:
  template_reader(const std::uint8_t* start, std::size_t size) : start_(start), size_(size) {}

  bool ok() const { return ok_; }
  std::uint16_t word() { return take<std::uint16_t>(); }
  std::uint32_t dword() { return take<std::uint32_t>(); }
  std::int16_t coordinate() { return static_cast<std::int16_t>(word()); }
  void skip(std::size_t bytes) { advance(bytes); }
  // A name or number field: none (0), a number (0xFFFF and the number), or
  // a text ending in a zero character.
  void skip_name() {
    const std::uint16_t first = word();
    if (first == 0xFFFF) {
      word();
    } else if (first != 0) {
      skip_text();
    }
  }
  void skip_text() {
    while (ok_ && word() != 0) {
    }
  }
  // Every item starts on a four-byte boundary.
  void align() { advance((4 - at_ % 4) % 4); }

 private:
  template <typename T>
  T take() {
    T value{};
    if (at_ + sizeof value > size_) {
      ok_ = false;
      return value;
    }
    std::memcpy(&value, start_ + at_, sizeof value);
    at_ += sizeof value;
    return value;
  }
  void advance(std::size_t bytes) {
    if (at_ + bytes > size_) ok_ = false;
    at_ = ok_ ? at_ + bytes : size_;
  }

  const std::uint8_t* start_;
  std::size_t size_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

int scaled(int pixels, int dpi) { return MulDiv(pixels, dpi, 96); }

dialog_design read_dialog_design(HINSTANCE instance, int dialog_id) {
  dialog_design design;
  HRSRC found = FindResourceW(instance, MAKEINTRESOURCEW(dialog_id), RT_DIALOG);
  HGLOBAL loaded = found != nullptr ? LoadResource(instance, found) : nullptr;
  const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (bytes == nullptr) return design;
  template_reader in(static_cast<const std::uint8_t*>(bytes), SizeofResource(instance, found));

  const std::uint16_t version = in.word();
  const std::uint16_t signature = in.word();
  if (version != 1 || signature != 0xFFFF) return design;  // not an extended template
  in.dword();                                              // help id
  in.dword();                                              // extended style
  const std::uint32_t style = in.dword();
  const int count = in.word();
  in.coordinate();  // the dialog's place: the window places itself
  in.coordinate();
  design.client.cx = in.coordinate();
  design.client.cy = in.coordinate();
  in.skip_name();  // menu
  in.skip_name();  // window class
  in.skip_text();  // caption
  if ((style & (DS_SETFONT | DS_SHELLFONT)) != 0) {
    in.skip(2 + 2 + 1 + 1);  // point size, weight, italic, character set
    in.skip_text();          // face
  }
  for (int i = 0; i < count && in.ok(); ++i) {
    in.align();
    in.dword();  // help id
    in.dword();  // extended style
    in.dword();  // style
    designed_control control;
    control.place.left = in.coordinate();
    control.place.top = in.coordinate();
    control.place.right = control.place.left + in.coordinate();
    control.place.bottom = control.place.top + in.coordinate();
    control.id = static_cast<int>(in.dword());
    in.skip_name();      // class
    in.skip_name();      // text
    in.skip(in.word());  // creation data
    if (in.ok()) design.controls.push_back(control);
  }
  return design;
}

void place_controls(HWND dialog, const dialog_design& design, int dpi) {
  for (const designed_control& control : design.controls) {
    HWND child = GetDlgItem(dialog, control.id);
    if (child == nullptr) continue;
    const RECT& r = control.place;
    SetWindowPos(child, nullptr, scaled(r.left, dpi), scaled(r.top, dpi),
                 scaled(r.right - r.left, dpi), scaled(r.bottom - r.top, dpi),
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE));
  const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE));
  RECT frame{0, 0, scaled(design.client.cx, dpi), scaled(design.client.cy, dpi)};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace star290::windows_app
