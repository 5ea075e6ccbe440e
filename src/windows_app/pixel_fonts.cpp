#include "windows_app/pixel_fonts.h"

#include "windows_app/dialog_design.h"

namespace star290::windows_app {
namespace {

// The narrowest a stand-in face is drawn, in percent of its width.
constexpr int narrowest_percent = 70;

// The width of `text` in `font`, and the font's average character width.
struct measure {
  int text_width = 0;
  int average_width = 0;
};

measure measured(HFONT font, const std::wstring& text) {
  measure result;
  HDC dc = GetDC(nullptr);
  const HGDIOBJ was = SelectObject(dc, font);
  SIZE size{};
  if (GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size))
    result.text_width = size.cx;
  TEXTMETRICW metrics{};
  if (GetTextMetricsW(dc, &metrics)) result.average_width = metrics.tmAveCharWidth;
  SelectObject(dc, was);
  ReleaseDC(nullptr, dc);
  return result;
}

}  // namespace

pixel_fonts::~pixel_fonts() {
  for (const auto& [key, made] : made_) DeleteObject(made);
}

HFONT pixel_fonts::font(int pixels, bool bold, int average_width) {
  const auto key = std::make_tuple(pixels, bold, average_width);
  if (const auto found = made_.find(key); found != made_.end()) return found->second;
  LOGFONTW font{};
  font.lfHeight = -scaled(pixels, dpi_);  // the character height, not the cell's
  font.lfWidth = average_width;
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  // Where the face is missing, the system's font mapper takes the nearest
  // sans-serif face.
  font.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
  lstrcpynW(font.lfFaceName, L"MS Sans Serif", LF_FACESIZE);
  HFONT made = CreateFontIndirectW(&font);
  made_.emplace(key, made);
  return made;
}

HFONT pixel_fonts::fitting(int pixels, bool bold, const std::wstring& text, int width) {
  HFONT full = font(pixels, bold, 0);
  const measure at_full = measured(full, text);
  if (at_full.text_width <= width || at_full.average_width <= 0) return full;
  HFONT narrowed = full;
  for (int percent = 99; percent >= narrowest_percent; --percent) {
    narrowed = font(pixels, bold, at_full.average_width * percent / 100);
    if (measured(narrowed, text).text_width <= width) break;
  }
  return narrowed;
}

}  // namespace star290::windows_app
