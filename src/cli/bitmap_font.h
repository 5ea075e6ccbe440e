// A tiny built-in 5x7 pixel font for the legends of pictures: digits,
// capital letters (small letters are drawn as capitals) and some
// punctuation. No font file is needed.
#pragma once

#include <functional>
#include <string_view>

namespace star290::cli {

inline constexpr int glyph_width = 5;
inline constexpr int glyph_height = 7;
inline constexpr int glyph_advance = 6;  // one column of space between glyphs

// Calls plot(x, y) for every set pixel of the text drawn from (x, y), its
// top left corner, each font pixel `scale` by `scale` picture pixels. A
// character without a glyph is drawn as a blank.
void draw_text(std::string_view text, int x, int y, int scale,
               const std::function<void(int, int)>& plot);

// The width in picture pixels of the text at that scale.
int text_width(std::string_view text, int scale);

}  // namespace star290::cli
