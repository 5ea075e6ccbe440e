/*
 * Turns stars, given one at a time in radians and tenths of a magnitude, into a PNG picture of the
 * whole sky. Each star adds its light to a sum kept per pixel, and the brightest are also held in
 * a bounded queue to be drawn as discs. Writing composes layers in a fixed order: the summed
 * light, the discs, the area boundaries, then the legend. Stars and boundaries go through the same
 * projection, which is what keeps them aligned.
 */
#include "cli/sky_map.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "cli/bitmap_font.h"
#include "cli/grouped_digits.h"
#include "io/io_error.h"
#include "stardb/partition.h"

namespace star290::cli {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double sqrt2 = std::numbers::sqrt2;
constexpr double reference_mag = 20.0;  // the light of one star of this magnitude is 1

struct colour {
  float r, g, b;
};
constexpr colour star_white{0.92f, 0.95f, 1.0f};
constexpr colour boundary_blue{0.32f, 0.50f, 0.78f};
constexpr colour outline_grey{0.45f, 0.52f, 0.62f};
constexpr colour legend_grey{0.78f, 0.82f, 0.88f};

// Five magnitudes are a factor of 100: mag10 = 150 gives 10^(-0.4 x (15 - 20)) = 100, and mag10 =
// 200 gives 1.
float light_of(std::int32_t mag10) {
  return static_cast<float>(std::pow(10.0, -0.4 * (mag10 / 10.0 - reference_mag)));
}

// Both the projection's scale and the legend's placement use this, so a change moves them
// together. A width of 1440 gives 12.
int margin_of(int width) { return std::max(4, width / 120); }

// The picture being composed, 0 to 1 per channel.
class canvas {
 public:
  canvas(int width, int height)
      : width_(width), height_(height), px_(static_cast<std::size_t>(width * height) * 3) {}

  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  // Three floats per pixel, row by row from the top. The position is not checked here, so callers
  // must test inside() first.
  float* at(int x, int y) { return &px_[(static_cast<std::size_t>(y) * width_ + x) * 3]; }

  // Paints c over the pixel with the given opacity.
  void blend(int x, int y, colour c, float alpha) {
    if (!inside(x, y) || alpha <= 0.0f) return;
    float* p = at(x, y);
    alpha = std::min(alpha, 1.0f);
    p[0] += (c.r - p[0]) * alpha;
    p[1] += (c.g - p[1]) * alpha;
    p[2] += (c.b - p[2]) * alpha;
  }
  // Keeps the brighter of the pixel and c at this intensity.
  void lighten(int x, int y, colour c, float intensity) {
    // Taking the maximum makes the result independent of drawing order, and overlapping stars do
    // not add up to a brighter patch.
    if (!inside(x, y)) return;
    float* p = at(x, y);
    p[0] = std::max(p[0], c.r * intensity);
    p[1] = std::max(p[1], c.g * intensity);
    p[2] = std::max(p[2], c.b * intensity);
  }

  // Clamping comes before the conversion because a value outside 0 to 1 would not fit the byte.
  // 0.5 becomes 127.5 and rounds to 128.
  std::vector<png_byte> bytes() const {
    std::vector<png_byte> out(px_.size());
    for (std::size_t i = 0; i < px_.size(); ++i)
      out[i] = static_cast<png_byte>(std::lround(std::clamp(px_[i], 0.0f, 1.0f) * 255.0f));
    return out;
  }

 private:
  int width_;
  int height_;
  std::vector<float> px_;
};

// Antialiased curves: the coverage of every pixel a curve passes, each
// pixel counted once however many samples touch it.
class line_mask {
 public:
  line_mask(int width, int height)
      : width_(width), height_(height), cover_(static_cast<std::size_t>(width * height)) {}

  void curve(const std::vector<picture_point>& points) {
    for (std::size_t i = 1; i < points.size(); ++i) {
      const double dx = points[i].x - points[i - 1].x;
      const double dy = points[i].y - points[i - 1].y;
      // Truncation can stretch the spacing beyond 0.35: a segment one pixel long gets 2 steps, so
      // its samples lie 0.5 pixel apart. The minimum of 1 avoids dividing by zero when two points
      // coincide.
      const int steps = std::max(1, static_cast<int>(std::hypot(dx, dy) / 0.35));
      for (int s = 0; s <= steps; ++s)
        touch(points[i - 1].x + dx * s / steps, points[i - 1].y + dy * s / steps);
    }
  }

  // Blending once from the finished mask keeps crossings and densely sampled stretches from
  // growing more opaque than the rest of the line.
  void paint(canvas& picture, colour c, float alpha) const {
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x)
        picture.blend(x, y, c, alpha * cover_[static_cast<std::size_t>(y * width_ + x)]);
    }
  }

 private:
  void touch(double x, double y) {
    // Pixel centres lie at half coordinates, hence the shift by 0.5. x = 10.5 falls wholly in
    // column 10, while x = 11.0 is split evenly between columns 10 and 11.
    const int x0 = static_cast<int>(std::floor(x - 0.5));
    const int y0 = static_cast<int>(std::floor(y - 0.5));
    const auto fx = static_cast<float>(x - 0.5 - x0);
    const auto fy = static_cast<float>(y - 0.5 - y0);
    mark(x0, y0, (1 - fx) * (1 - fy));
    mark(x0 + 1, y0, fx * (1 - fy));
    mark(x0, y0 + 1, (1 - fx) * fy);
    mark(x0 + 1, y0 + 1, fx * fy);
  }
  void mark(int x, int y, float w) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    float& c = cover_[static_cast<std::size_t>(y * width_ + x)];
    // The gain of 1.6 offsets the dimming of samples that fall between pixels: a weight of 0.5
    // counts as 0.8, and 0.625 or more as full coverage.
    c = std::max(c, std::min(1.0f, w * 1.6f));
  }

  int width_;
  int height_;
  std::vector<float> cover_;
};

// The 290 areas: zone boundary parallels, cell meridians within each zone.
void draw_boundaries(canvas& picture, int width, int height) {
  line_mask areas(width, height);
  constexpr int samples = 720;
  for (std::size_t z = 1; z < 18; ++z) {
    std::vector<picture_point> parallel;
    const double dec = zone_boundaries[z] * pi / 180.0;
    for (int i = 0; i <= samples; ++i)
      parallel.push_back(project(pi - 2 * pi * i / samples, dec, width));
    areas.curve(parallel);
  }
  // Zones 0 and 17 get no meridians. The others are cut into equal cells starting at right
  // ascension 0, each line running only between its own zone's two boundaries.
  for (std::size_t z = 1; z < 17; ++z) {
    const int cells = cells_per_zone[z];
    const double low = zone_boundaries[z] * pi / 180.0;
    const double high = zone_boundaries[z + 1] * pi / 180.0;
    for (int c = 0; c < cells; ++c) {
      std::vector<picture_point> meridian;
      // The right ascension is constant along the curve, so it cannot jump from one edge of the
      // picture to the other.
      for (int i = 0; i <= 40; ++i)
        meridian.push_back(project(2 * pi * c / cells, low + (high - low) * i / 40, width));
      areas.curve(meridian);
    }
  }
  areas.paint(picture, boundary_blue, 0.38f);

  // The outline needs its own mask because it has another colour and opacity. It is painted second
  // and so lies over the ends of the boundary lines.
  line_mask outline(width, height);
  std::vector<picture_point> left, right;
  for (int i = 0; i <= samples; ++i) {
    const double dec = -pi / 2 + pi * i / samples;
    left.push_back(project(pi, dec, width));
    // The small offset keeps the angle clear of exactly half a turn, where the left and right
    // edges meet and rounding could choose the wrong one.
    right.push_back(project(-pi + 1e-12, dec, width));
  }
  outline.curve(left);
  outline.curve(right);
  outline.paint(picture, outline_grey, 0.8f);
}

// A star disc: a bright core of radius r with a soft edge and a faint halo.
void draw_disc(canvas& picture, picture_point at, double r, float peak) {
  // r must be above zero, since the halo divides by it. For r = 3.5 the square reaches 10 pixels
  // each way, enough for the halo to have faded.
  const int reach = static_cast<int>(std::ceil(r * 2.5)) + 1;
  const int cx = static_cast<int>(std::floor(at.x));
  const int cy = static_cast<int>(std::floor(at.y));
  for (int y = cy - reach; y <= cy + reach; ++y) {
    for (int x = cx - reach; x <= cx + reach; ++x) {
      const double d = std::hypot(x + 0.5 - at.x, y + 0.5 - at.y);
      // Full inside r - 0.5, zero beyond r + 0.5, and linear between: a soft edge one pixel wide.
      const double core = std::clamp((r + 0.5 - d) / 1.0, 0.0, 1.0);
      const double halo = 0.22 * std::exp(-(d * d) / (2 * (1.3 * r) * (1.3 * r)));
      picture.lighten(x, y, star_white, peak * static_cast<float>(std::max(core, halo)));
    }
  }
}

std::string one_decimal(std::int32_t mag10) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", mag10 / 10.0);
  return text;
}

void write_text(canvas& picture, std::string_view text, int x, int y, int scale) {
  draw_text(text, x, y, scale, [&](int px, int py) { picture.blend(px, py, legend_grey, 1.0f); });
}

// rgb must hold width x height x 3 bytes without row padding; the row stride of 0 lets libpng work
// that out. Failures to open, write or close are thrown as io_error.
void write_rgb_png(const std::filesystem::path& path, int width, int height,
                   const std::vector<png_byte>& rgb) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw_io_error(errno);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB;
  const bool written = png_image_write_to_stdio(&image, file, 0, rgb.data(), 0, nullptr) != 0;
  // Saved before fclose, which may change errno. The file is closed before anything is thrown, so
  // the handle does not leak.
  const int write_error = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written)
    throw io_error(write_error, "Cannot write the picture: " + std::string(image.message));
  // Buffered data may only reach the disk on closing, so a full disk can first show up here.
  if (!closed) throw_io_error(errno);
}

// The light of all stars as brightness, on a logarithmic curve fitted to
// the picture: the median lit pixel (a lone faint star in a sparse database,
// the background glow in a dense one) comes out at a fifth of full
// brightness, and the top 0.1 % of lit pixels saturate.
void paint_glow(canvas& picture, const std::vector<float>& light, int width) {
  std::vector<float> lit;
  for (const float v : light) {
    if (v > 0.0f) lit.push_back(v);
  }
  if (lit.empty()) return;
  // nth_element reorders lit, which is harmless because only its values matter here. With 2000 lit
  // pixels, 999 per mille picks index 1998; the index stays below the size for any share under
  // 1000.
  const auto at_share = [&](std::size_t per_mille) {
    const auto it = lit.begin() + static_cast<std::ptrdiff_t>(lit.size() * per_mille / 1000);
    std::nth_element(lit.begin(), it, lit.end());
    return static_cast<double>(*it);
  };
  const double top = at_share(999);
  const double median = std::min(at_share(500), top);
  // The knee k of log(1 + light / k): a smaller knee lifts the median.
  const auto median_brightness = [&](double k) {
    return std::log1p(median / k) / std::log1p(top / k);
  };
  // The brightness falls as the knee grows, so bisection works; geometric means suit a range of 18
  // decades. With median 1 and top 100 the knee settles near 0.54, since log(2.84) / log(185) is
  // about 0.2. If the median exceeds a fifth of the top, no knee reaches 0.2; the search ends at
  // the upper limit and the curve is practically linear.
  double low = median * 1e-9;
  double high = median * 1e9;
  for (int i = 0; i < 100; ++i) {
    const double k = std::sqrt(low * high);
    (median_brightness(k) > 0.2 ? low : high) = k;
  }
  const double knee = std::sqrt(low * high);
  const double scale = std::log1p(top / knee);
  for (std::size_t i = 0; i < light.size(); ++i) {
    if (light[i] <= 0.0f) continue;
    const double v = std::min(1.0, std::log1p(light[i] / knee) / scale);
    // The index is split back into column and row, so width must be the row length that light was
    // filled with.
    picture.lighten(static_cast<int>(i % static_cast<std::size_t>(width)),
                    static_cast<int>(i / static_cast<std::size_t>(width)), star_white,
                    static_cast<float>(v));
  }
}

// The disc of a star `t` of the way from the faintest disc (0) to the
// brightest star (1).
void disc_of(canvas& picture, picture_point at, double t, int width) {
  // t must lie in 0 to 1, as a negative one would make pow return NaN. At width 1440 the radius
  // runs from 0.6 to 3.5 pixels; t = 0.5 gives about 1.7.
  const double r = (0.6 + 2.9 * std::pow(t, 1.4)) * width / 1440.0;
  draw_disc(picture, at, r, static_cast<float>(0.55 + 0.45 * t));
}

// Smaller magnitudes are brighter: with brightest 10 and faintest disc 110, mag10 = 60 gives 0.5.
// When both ends are equal the share is 1, which also avoids a division by zero.
double disc_share(std::int32_t mag10, std::int32_t faintest_disc, std::int32_t brightest) {
  if (faintest_disc <= brightest) return 1.0;
  return static_cast<double>(faintest_disc - mag10) / (faintest_disc - brightest);
}

// Star count and magnitudes bottom left, the drawing bottom right, the
// projection along the top.
void draw_legend(canvas& picture, int width, const std::string& title, std::int64_t stars,
                 std::int32_t brightest, std::int32_t faintest, std::int32_t faintest_disc) {
  // Must match the canvas height, because the lower lines are placed upwards from the bottom edge.
  const int height = width / 2;
  const int m = margin_of(width) + 2;
  const int s = std::max(1, width / 720);
  const int line = (glyph_height + 4) * s;
  const int big = s + 1;
  write_text(picture, grouped_digits(stars) + (stars == 1 ? " STAR" : " STARS"), m,
             height - m - 2 * line - (glyph_height + 3) * big, big);
  if (stars > 0) {
    write_text(picture, "MAGNITUDE " + one_decimal(brightest) + " TO " + one_decimal(faintest), m,
               height - m - 2 * line, s);
  }
  write_text(picture, title, m, height - m - line, s);
  write_text(picture, "HAMMER EQUAL-AREA PROJECTION", m, m, s);
  write_text(picture, "THE 290 AREAS OUTLINED", m, m + line, s);
  const std::string north = "NORTH UP, EAST LEFT";
  const std::string centre = "RIGHT ASCENSION 0H AT THE CENTRE";
  write_text(picture, north, width - m - text_width(north, s), m, s);
  write_text(picture, centre, width - m - text_width(centre, s), m + line, s);
  // Without stars the magnitudes mean nothing, so the key is left out.
  if (stars == 0) return;

  // Sample discs from the brightest star to the faintest disc, the points
  // of fainter stars last.
  const int samples = faintest_disc > brightest ? 4 : 1;
  const int step = 34 * s;
  const std::string key = "MAGNITUDE";
  int x = width - m - samples * step;
  write_text(picture, key, x - text_width(key, s) - 2 * s, height - m - line, s);
  for (int i = 0; i < samples; ++i, x += step) {
    // Integer steps: from 10 to 110 the four samples are 10, 43, 76 and 110. The single-sample
    // case must be separate, as samples - 1 would be zero.
    const std::int32_t mag10 =
        samples == 1 ? brightest : brightest + (faintest_disc - brightest) * i / (samples - 1);
    disc_of(picture, {x + step / 2.0, height - m - line - 8.0 * s},
            disc_share(mag10, faintest_disc, brightest), width);
    const std::string label = one_decimal(mag10);
    write_text(picture, label, x + (step - text_width(label, s)) / 2, height - m - line, s);
  }
}

}  // namespace

// Hammer projection of angles in radians. remainder() brings ra within half a turn of 0, so
// cos(lambda / 2) is not negative and d cannot reach zero. Subtracting x puts east on the left. At
// width 1440, (0, 0) lands at (720, 360) and (pi, 0) at x = 12, the margin.
picture_point project(double ra, double dec, int width) {
  const double lambda = std::remainder(ra, 2 * pi);
  const double c = std::cos(dec);
  const double d = std::sqrt(1.0 + c * std::cos(lambda / 2));
  const double x = 2 * sqrt2 * c * std::sin(lambda / 2) / d;
  const double y = sqrt2 * std::sin(dec) / d;
  const double scale = (width / 2.0 - margin_of(width)) / (2 * sqrt2);
  return {width / 2.0 - x * scale, width / 4.0 - y * scale};
}

// Widths below 720 are raised to 720. The light sum starts at zero and has half as many rows as
// columns.
sky_map::sky_map(int width)
    : width_(std::max(width, 720)),
      light_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(width_ / 2)) {}

void sky_map::add_star(double ra, double dec, std::int32_t mag10) {
  brightest_ = stars_ == 0 ? mag10 : std::min(brightest_, mag10);
  faintest_ = stars_ == 0 ? mag10 : std::max(faintest_, mag10);
  ++stars_;
  // Its light shared among the four pixels nearest to it.
  const picture_point p = project(ra, dec, width_);
  // The four weights add up to 1, so a star's total light does not depend on where it falls within
  // a pixel.
  const int x0 = static_cast<int>(std::floor(p.x - 0.5));
  const int y0 = static_cast<int>(std::floor(p.y - 0.5));
  const auto fx = static_cast<float>(p.x - 0.5 - x0);
  const auto fy = static_cast<float>(p.y - 0.5 - y0);
  const float light = light_of(mag10);
  const auto add = [&](int x, int y, float w) {
    if (x >= 0 && y >= 0 && x < width_ && y < height())
      light_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
             static_cast<std::size_t>(x)] += light * w;
  };
  add(x0, y0, (1 - fx) * (1 - fy));
  add(x0 + 1, y0, fx * (1 - fy));
  add(x0, y0 + 1, (1 - fx) * fy);
  add(x0 + 1, y0 + 1, fx * fy);

  // The number of discs grows with the picture's area: 2500 at width 1440, 625 at 720. Once full,
  // a star enters only if it is brighter than the queue's top, which must therefore be the
  // faintest one kept. On a tie the earlier star stays; a star left out still counts in the light
  // sum.
  const auto limit = static_cast<std::size_t>(2500.0 * width_ * width_ / (1440.0 * 1440.0));
  if (discs_.size() < std::max<std::size_t>(limit, 200)) {
    discs_.push({mag10, ra, dec});
  } else if (mag10 < discs_.top().mag10) {
    discs_.pop();
    discs_.push({mag10, ra, dec});
  }
}

void sky_map::write_png(const std::filesystem::path& path, const std::string& title) const {
  canvas picture(width_, height());
  std::int32_t faintest_disc = faintest_;
  if (stars_ > 0) {
    paint_glow(picture, light_, width_);
    // Drawing empties the queue, so a copy is used and the map can be written again or given more
    // stars. The top is read first because the sizes of all discs are scaled from it.
    auto discs = discs_;
    faintest_disc = discs.top().mag10;
    for (; !discs.empty(); discs.pop()) {
      const bright_star& star = discs.top();
      disc_of(picture, project(star.ra, star.dec, width_),
              disc_share(star.mag10, faintest_disc, brightest_), width_);
    }
  }
  // Drawn after the stars so that the lines tint the glow beneath them, and before the legend so
  // that they do not cross its text.
  draw_boundaries(picture, width_, height());
  draw_legend(picture, width_, title, stars_, brightest_, faintest_, faintest_disc);
  write_rgb_png(path, width_, height(), picture.bytes());
}

}  // namespace star290::cli
