// The window's fonts at their designed character heights in pixels. The
// design's face, "MS Sans Serif", is missing on many systems, and the face
// that stands in for it may be wider: a text that would not fit its control
// is drawn in a narrower cut of the same height rather than cut off.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <tuple>

namespace star290::windows_app {

class pixel_fonts {
 public:
  // Fonts for a screen of `dpi` dots per inch.
  explicit pixel_fonts(int dpi) : dpi_(dpi) {}
  ~pixel_fonts();
  pixel_fonts(const pixel_fonts&) = delete;
  pixel_fonts& operator=(const pixel_fonts&) = delete;

  // The font of `pixels` character height (at 96 dpi) that draws `text`
  // within `width` screen pixels: the full cut when it fits, else the
  // widest narrower one that does, down to 70 percent of the full width.
  HFONT fitting(int pixels, bool bold, const std::wstring& text, int width);

 private:
  // average_width: 0 for the face's own.
  HFONT font(int pixels, bool bold, int average_width);

  int dpi_;
  std::map<std::tuple<int, bool, int>, HFONT> made_;
};

}  // namespace star290::windows_app
