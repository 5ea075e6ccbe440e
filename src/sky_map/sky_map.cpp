/*
 * Gathers stars and draws them as an all-sky PNG map. add_star updates three things: a count per
 * pixel, a count per magnitude step and a bounded heap of the brightest stars. write_png turns the
 * pixel counts into shading, lets pick_magnitudes decide from the magnitude counts how far down
 * the discs go, and takes those discs from the heap. Each layer goes over the last: sky, shading,
 * lines, discs, labels, legend. project places curves, stars and labels alike, and paint_density
 * repeats its margin and ellipse, so a change to one needs the other.
 */
#include "sky_map/sky_map.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <optional>

#include "io/binary_file.h"
#include "io/folder.h"
#include "io/grouped_digits.h"
#include "io/io_error.h"
#include "io/path_text.h"
#include "stardb/partition.h"

namespace star290 {
namespace {

constexpr double pi = std::numbers::pi;
constexpr double sqrt2 = std::numbers::sqrt2;
// The whole sphere, 4 pi steradians, times (180 / pi) squared: about 41,253.
constexpr double square_degrees_of_sky = 129600.0 / pi;
constexpr const char* font_face = "DejaVu Sans";

struct colour {
  double r, g, b;
};
constexpr colour black{0.0, 0.0, 0.0};
constexpr colour star_white{1.0, 0.98, 0.94};
constexpr colour boundary_blue{0.35, 0.52, 0.85};
constexpr colour grid_gold{0.92, 0.80, 0.50};
constexpr colour outline_grey{0.55, 0.60, 0.70};
constexpr colour text_white{0.90, 0.92, 0.96};
constexpr colour note_grey{0.66, 0.70, 0.78};

// The shading of star density, from an empty patch of sky (0) to the
// densest pixel (1): night blue through violet to a warm glow, kept short
// of white so the discs of the bright stars stand out against it.
colour density_colour(double v) {
  static constexpr std::array<colour, 5> stops{{{0.020, 0.027, 0.070},
                                                {0.070, 0.110, 0.330},
                                                {0.310, 0.220, 0.560},
                                                {0.740, 0.380, 0.450},
                                                {0.980, 0.700, 0.450}}};
  const double at = std::clamp(v, 0.0, 1.0) * (stops.size() - 1);
  // Held at the last pair of stops: v = 1 gives at = 4, which without the limit would read
  // stops[5]. It becomes i = 3 and t = 1, exactly the last colour.
  const auto i = std::min(static_cast<std::size_t>(at), stops.size() - 2);
  const double t = at - static_cast<double>(i);
  const colour& a = stops[i];
  const colour& b = stops[i + 1];
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// project and paint_density both take the sky's size from this, so they must keep using the same
// margin. A width of 1440 gives 12 pixels.
int margin_of(int width) { return std::max(4, width / 120); }

// Text and lines grow more slowly than the picture.
double scale_of(int width) { return std::sqrt(width / 1440.0); }

std::string magnitude_text(std::int32_t mag10) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", mag10 / 10.0);
  // A true minus sign, as in print.
  return text[0] == '-' ? "\u2212" + std::string(text + 1) : text;
}

struct cairo_deleter {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

// Drawing in picture pixels, with text and lines sized for the picture.
class painter {
 public:
  painter(cairo_t* cr, int width) : cr_(cr), width_(width), scale_(scale_of(width)) {
    cairo_select_font_face(cr_, font_face, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  }

  cairo_t* cr() const { return cr_; }
  int width() const { return width_; }
  double scale() const { return scale_; }
  // 12.5 pixels in a picture 1440 wide, never less than 10.75.
  double font_size() const { return 9.0 + 3.5 * width_ / 1440.0; }

  void set(colour c, double alpha = 1.0) const { cairo_set_source_rgba(cr_, c.r, c.g, c.b, alpha); }

  // Needs at least one point, since it reads points.front(). Colour, width and dashes are whatever
  // the caller last set on the context.
  void stroke_curve(const std::vector<picture_point>& points) const {
    cairo_move_to(cr_, points.front().x, points.front().y);
    for (std::size_t i = 1; i < points.size(); ++i) cairo_line_to(cr_, points[i].x, points[i].y);
    cairo_stroke(cr_);
  }

  enum class align { left, right, centre };
  struct font {
    double size;
    bool bold = false;
  };

  double text_width(const std::string& text, font f) const {
    use(f);
    cairo_text_extents_t extents;
    cairo_text_extents(cr_, text.c_str(), &extents);
    return extents.x_advance;
  }

  // Text with its baseline at y, ringed in black so it reads over stars.
  void text(const std::string& text, double x, double y, font f, colour c,
            align a = align::left) const {
    // This also selects the font that cairo_text_path uses, so the call is needed for left-aligned
    // text too.
    const double w = text_width(text, f);
    if (a == align::right) x -= w;
    if (a == align::centre) x -= w / 2;
    cairo_move_to(cr_, x, y);
    cairo_text_path(cr_, text.c_str());
    set(black, 0.6);
    cairo_set_line_width(cr_, std::max(1.0, f.size / 8));
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
    // Keeps the path for the fill, which then covers the inner half of the stroke. Filling first
    // would let the black ring eat into the letters.
    cairo_stroke_preserve(cr_);
    set(c);
    cairo_fill(cr_);
  }

  // A star disc with a dark rim that parts it from its neighbours.
  void disc(picture_point at, double r) const {
    // Without this, cairo would join the arc by a line to a current point left in the path.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, at.x, at.y, r + 0.9 * scale_, 0, 2 * pi);
    set(black, 0.8);
    cairo_fill(cr_);
    cairo_arc(cr_, at.x, at.y, r, 0, 2 * pi);
    set(star_white);
    cairo_fill(cr_);
  }

 private:
  void use(font f) const {
    cairo_select_font_face(cr_, font_face, CAIRO_FONT_SLANT_NORMAL,
                           f.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr_, f.size);
  }

  cairo_t* cr_;
  int width_;
  double scale_;
};

using font = painter::font;
using align = painter::align;

// The rim of the projected sky, clockwise from the north pole.
std::vector<picture_point> sky_outline(int width) {
  std::vector<picture_point> rim;
  constexpr int samples = 360;
  // ra near -pi is the right edge and +pi the left. The small offset holds this half on the right,
  // since project wraps at the seam between them.
  for (int i = 0; i <= samples; ++i)
    rim.push_back(project(-pi + 1e-12, pi / 2 - pi * i / samples, width));
  for (int i = 0; i <= samples; ++i) rim.push_back(project(pi, -pi / 2 + pi * i / samples, width));
  return rim;
}

std::vector<picture_point> parallel(double dec, int width) {
  std::vector<picture_point> points;
  constexpr int samples = 720;
  for (int i = 0; i <= samples; ++i)
    points.push_back(project(pi - 2 * pi * i / samples + 1e-12, dec, width));
  return points;
}

std::vector<picture_point> meridian(double ra, double dec_low, double dec_high, int width) {
  std::vector<picture_point> points;
  constexpr int samples = 90;
  for (int i = 0; i <= samples; ++i)
    points.push_back(project(ra, dec_low + (dec_high - dec_low) * i / samples, width));
  return points;
}

// Stars per pixel. A sparse sky keeps every star a point of its own; a
// dense one is averaged over a square of 2 radius + 1 pixels a side that
// holds some hundred stars, so the shading shows how the density changes
// across the sky rather than the scatter from pixel to pixel.
std::vector<float> density_of(const std::vector<std::uint32_t>& counts, int width,
                              double stars_per_pixel) {
  std::vector<float> density(counts.size());
  std::transform(counts.begin(), counts.end(), density.begin(),
                 [](std::uint32_t c) { return static_cast<float>(c); });
  if (stars_per_pixel < 0.5) return density;
  std::size_t radius = 1;
  // Takes the smallest square expected to hold 100 stars, up to 9 by 9. With 5 stars per pixel, 3
  // by 3 expects 45 and 5 by 5 expects 125, so radius ends at 2.
  while (radius < 4 && std::pow(2.0 * static_cast<double>(radius) + 1, 2) * stars_per_pixel < 100)
    ++radius;

  const std::size_t side = 2 * radius + 1;
  std::vector<float> line;
  // Running average over one row or column: start is its first index and step the distance between
  // neighbours, 1 along a row and w down a column. The cost does not grow with the size of the
  // square.
  const auto smooth = [&](std::size_t start, std::size_t step, std::size_t n) {
    line.assign(n, 0.0f);
    double sum = 0;
    for (std::size_t i = 0; i < n + radius; ++i) {
      if (i < n) sum += density[start + i * step];
      if (i >= side && i - side < n) sum -= density[start + (i - side) * step];
      // By now sum covers the entries from i - 2 * radius to i, whose middle is i - radius: with
      // radius 1, line[4] is written at i = 5 from entries 3, 4 and 5. Entries off either end
      // count as zero while the divisor stays at side.
      if (i >= radius) line[i - radius] = static_cast<float>(sum / static_cast<double>(side));
    }
    // Copied back only now, because the subtraction above still needs the unsmoothed values.
    for (std::size_t i = 0; i < n; ++i) density[start + i * step] = line[i];
  };
  const auto w = static_cast<std::size_t>(width);
  const std::size_t h = counts.size() / w;
  for (std::size_t y = 0; y < h; ++y) smooth(y * w, 1, w);
  for (std::size_t x = 0; x < w; ++x) smooth(x, w, h);
  return density;
}

// Every pixel of the sky with stars shaded by log(1 + density) /
// log(1 + densest).
void paint_density(cairo_surface_t* surface, const std::vector<float>& density, float densest) {
  // With no stars top would be log(1) = 0, and the shading below would divide by it.
  if (densest <= 0.0f) return;
  // Pixels are written behind cairo's back: pending drawing must be flushed before, and
  // cairo_surface_mark_dirty must follow so that cairo does not use stale contents.
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface));
  const int width = cairo_image_surface_get_width(surface);
  const double a = width / 2.0 - margin_of(width);
  const double top = std::log1p(densest);
  const auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(v * 255)); };
  for (std::size_t i = 0; i < density.size(); ++i) {
    if (density[i] <= 0.0f) continue;
    const std::size_t y = i / static_cast<std::size_t>(width);
    const std::size_t x = i % static_cast<std::size_t>(width);
    const double dx = (static_cast<double>(x) + 0.5 - width / 2.0) / a;
    const double dy = (static_cast<double>(y) + 0.5 - width / 4.0) / (a / 2);
    if (dx * dx + dy * dy > 1.0) continue;  // smoothed beyond the rim
    // The logarithm lifts thin regions: with densest 99, a density of 9 gives log(10) / log(100) =
    // 0.5, the middle colour.
    const colour c = density_colour(std::log1p(density[i]) / top);
    auto* pixel = reinterpret_cast<std::uint32_t*>(data + y * stride) + x;
    *pixel = 0xFF000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
  }
  cairo_surface_mark_dirty(surface);
}

// The 290 areas faint, the grid every 2 hours and 30 degrees above them,
// the rim of the sky on top.
void draw_lines(const painter& p) {
  cairo_t* cr = p.cr();
  const int width = p.width();
  cairo_set_line_width(cr, std::max(0.6, 0.8 * p.scale()));
  p.set(boundary_blue, 0.45);
  for (std::size_t z = 1; z < 18; ++z)
    p.stroke_curve(parallel(zone_boundaries[z] * pi / 180, width));
  for (std::size_t z = 1; z < 17; ++z) {
    const int cells = cells_per_zone[z];
    for (int c = 0; c < cells; ++c)
      p.stroke_curve(meridian(2 * pi * c / cells, zone_boundaries[z] * pi / 180,
                              zone_boundaries[z + 1] * pi / 180, width));
  }

  p.set(grid_gold, 0.55);
  const double dashes[] = {4 * p.scale(), 3 * p.scale()};
  cairo_set_dash(cr, dashes, 2, 0);
  for (int dec = -60; dec <= 60; dec += 30) p.stroke_curve(parallel(dec * pi / 180, width));
  for (int h = 2; h < 24; h += 2) p.stroke_curve(meridian(h * pi / 12, -pi / 2, pi / 2, width));
  p.stroke_curve(meridian(0, -pi / 2, pi / 2, width));
  // Dashes persist on the context, so they are cleared here for the rim and for the text and
  // legend drawn later.
  cairo_set_dash(cr, nullptr, 0, 0);

  cairo_set_line_width(cr, std::max(1.0, 1.2 * p.scale()));
  p.set(outline_grey, 0.9);
  p.stroke_curve(sky_outline(width));
}

// Right ascension along the equator, declination along the middle meridian.
void draw_grid_labels(const painter& p) {
  const font f{0.85 * p.font_size()};
  const double gap = 3 * p.scale();
  for (int h = 0; h < 24; h += 2) {
    const picture_point at = project(h * pi / 12, 0, p.width());
    p.text(std::to_string(h) + "h", at.x + gap, at.y + gap + f.size, f, grid_gold);
  }
  for (int dec = -60; dec <= 60; dec += 30) {
    if (dec == 0) continue;
    const picture_point at = project(0, dec * pi / 180, p.width());
    p.text((dec > 0 ? "+" : "\u2212") + std::to_string(std::abs(dec)) + "\u00b0", at.x + gap,
           at.y - gap, f, grid_gold);
  }
}

double disc_radius(std::int32_t mag10, const magnitude_key& key, double scale) {
  // With a single magnitude the division would be by zero, so the discs get full size instead.
  const double t =
      key.faintest_disc <= key.brightest
          ? 1.0
          : static_cast<double>(key.faintest_disc - mag10) / (key.faintest_disc - key.brightest);
  // Smaller magnitudes are brighter, so t falls from 1 at the brightest star to 0 at the faintest
  // disc, and radii run from 4.5 down to 1.1 times scale. The power keeps the middle small: 2.5 at
  // t = 0.5 rather than 2.8.
  return scale * (1.1 + 3.4 * std::pow(std::clamp(t, 0.0, 1.0), 1.3));
}

// Sample discs from the brightest star to the faintest disc, bottom left.
void draw_disc_key(const painter& p, const magnitude_key& key) {
  if (key.discs == 0) return;
  const double m = margin_of(p.width());
  const double bottom = p.width() / 2.0 - m;
  const font label{0.85 * p.font_size()};
  const double step = 3.4 * p.font_size();
  const int samples = key.faintest_disc > key.brightest ? 5 : 1;
  const double disc_y = bottom - label.size - 6 * p.scale();
  for (int i = 0; i < samples; ++i) {
    const std::int32_t mag10 =
        samples == 1 ? key.brightest
                     : key.brightest + (key.faintest_disc - key.brightest) * i / (samples - 1);
    const double x = m + step * (i + 0.5);
    p.disc({x, disc_y - 4 * p.scale()}, disc_radius(mag10, key, p.scale()));
    p.text(magnitude_text(mag10), x, bottom, label, text_white, align::centre);
  }
  const std::string discs = key.discs == 1
                                ? "The brightest star"
                                : "The brightest " + grouped_digits(key.discs) + " stars";
  p.text(discs + ", magnitude", m, disc_y - 9 * p.scale() - 0.5 * label.size, label, note_grey);
}

// The shading against stars per square degree, bottom right.
void draw_density_key(const painter& p, float densest, double square_degrees_per_pixel) {
  if (densest <= 0.0f) return;
  const double m = margin_of(p.width());
  const double bar_width = 15 * p.font_size();
  const double bar_height = 0.8 * p.font_size();
  const double right = p.width() - m;
  const double left = right - bar_width;
  const font label{0.85 * p.font_size()};
  const double bar_bottom = p.width() / 2.0 - m - label.size - 5 * p.scale();
  const double bar_top = bar_bottom - bar_height;

  cairo_t* cr = p.cr();
  const int steps = static_cast<int>(bar_width);
  for (int i = 0; i < steps; ++i) {
    p.set(density_colour((i + 0.5) / steps));
    cairo_rectangle(cr, left + bar_width * i / steps, bar_top, bar_width / steps + 0.5, bar_height);
    cairo_fill(cr);
  }
  cairo_set_line_width(cr, 1.0);
  p.set(outline_grey);
  cairo_rectangle(cr, left, bar_top, bar_width, bar_height);
  cairo_stroke(cr);

  // Ticks at 1, 2, 5, 10, ... stars per square degree, as many as fit.
  const double top = std::log1p(densest);
  // Must use the same logarithm as paint_density, or the ticks would point to the wrong colours.
  // The factor turns stars per square degree into stars per pixel, the unit of densest.
  const auto position = [&](double per_square_degree) {
    return left + bar_width * std::log1p(per_square_degree * square_degrees_per_pixel) / top;
  };
  double free_from = left - m;
  const auto tick = [&](double x, const std::string& text) {
    const double half = p.text_width(text, label) / 2;
    // Drops a tick together with its label when the text would touch the previous one or run past
    // the picture's right edge. Calls must come in order from left to right, since free_from only
    // moves right.
    if (x - half < free_from || x + half > right + m) return;
    p.set(outline_grey);
    cairo_move_to(cr, x, bar_bottom);
    cairo_line_to(cr, x, bar_bottom + 3 * p.scale());
    cairo_stroke(cr);
    p.text(text, x, bar_bottom + 3 * p.scale() + label.size, label, text_white, align::centre);
    free_from = x + half + label.size;
  };
  tick(left, "0");
  for (double decade = 0.01; decade < 1e9; decade *= 10) {
    for (const double d : {decade, 2 * decade, 5 * decade}) {
      const double x = position(d);
      if (x > right + 0.5) break;
      char text[32];
      std::snprintf(text, sizeof text, "%g", d);
      tick(x, d >= 1000 ? grouped_digits(std::llround(d)) : text);
    }
  }
  p.text("Stars per square degree", right, bar_top - 5 * p.scale(), label, note_grey, align::right);
}

void draw_legend(const painter& p, const std::string& title, const magnitude_key& key,
                 float densest, double square_degrees_per_pixel) {
  const double m = margin_of(p.width());
  const double f = p.font_size();
  double y = m;
  if (!title.empty()) {
    y += 1.3 * f;
    p.text(title, m, y, {1.3 * f, true}, text_white);
  }
  y += 1.4 * f;
  std::string stars = grouped_digits(key.stars) + (key.stars == 1 ? " star" : " stars");
  if (key.stars > 0) {
    stars += key.faintest > key.brightest ? ", magnitude " + magnitude_text(key.brightest) +
                                                " to " + magnitude_text(key.faintest)
                                          : ", magnitude " + magnitude_text(key.brightest);
  }
  p.text(stars, m, y, {f}, text_white);

  const font note{0.85 * f};
  const double right = p.width() - m;
  p.text("Hammer equal-area projection", right, m + 1.2 * f, note, note_grey, align::right);
  p.text("North up, east left", right, m + 2.4 * f, note, note_grey, align::right);
  p.text("The 290 areas outlined", right, m + 3.6 * f, note, boundary_blue, align::right);

  draw_disc_key(p, key);
  draw_density_key(p, densest, square_degrees_per_pixel);
}

struct png_sink {
  binary_file& file;
  std::optional<io_error> error;
};

cairo_status_t write_chunk(void* closure, const unsigned char* data, unsigned int length) {
  auto* sink = static_cast<png_sink*>(closure);
  // An exception must not unwind through cairo's C code, so it is stored and becomes a status that
  // makes cairo stop.
  try {
    sink->file.write(data, length);
    return CAIRO_STATUS_SUCCESS;
  } catch (const io_error& error) {
    sink->error = error;
    return CAIRO_STATUS_WRITE_ERROR;
  }
}

// Writes the picture; a file cut short by a failure is removed (a device
// such as /dev/full is left alone).
void write_png_file(cairo_surface_t* surface, const std::filesystem::path& path) {
  binary_file file = binary_file::create(path);
  png_sink sink{file, std::nullopt};
  const cairo_status_t status = cairo_surface_write_to_png_stream(surface, write_chunk, &sink);
  std::optional<io_error> failure = std::move(sink.error);
  try {
    // Closed before any removal, and inside a try because closing can fail too. An earlier write
    // failure takes precedence over one from here.
    file.close();
  } catch (const io_error& error) {
    if (!failure) failure = error;
  }
  if (status == CAIRO_STATUS_SUCCESS && !failure) return;
  remove_regular_file(path);
  if (failure) throw *failure;
  throw io_error::drawing(cairo_status_to_string(status), path_text(path));
}

}  // namespace

picture_point project(double ra, double dec, int width) {
  // Wraps ra into -pi to pi around the middle meridian: 345 degrees becomes -15, just right of
  // centre.
  const double lambda = std::remainder(ra, 2 * pi);
  const double c = std::cos(dec);
  // After the wrap cos(lambda / 2) is not negative, and neither is cos(dec) between the poles, so
  // d is at least 1 and the divisions below cannot meet zero.
  const double d = std::sqrt(1.0 + c * std::cos(lambda / 2));
  const double x = 2 * sqrt2 * c * std::sin(lambda / 2) / d;
  const double y = sqrt2 * std::sin(dec) / d;
  const double scale = (width / 2.0 - margin_of(width)) / (2 * sqrt2);
  // Both signs are turned: right ascension grows to the left, and picture y grows downwards. At
  // width 1440, ra 0 and dec 0 land on (720, 360) and the north pole on (720, 6).
  return {width / 2.0 - x * scale, width / 4.0 - y * scale};
}

// counts[i] belongs to first_mag10 + i, from bright to faint. Discs go down only by whole steps:
// with counts 3, 0, 5, 10 and a limit of 10, the totals 3 and 8 fit but 18 does not, so 8 stars
// get discs and faintest_disc is first_mag10 + 2, while faintest is first_mag10 + 3.
magnitude_key pick_magnitudes(std::span<const std::int64_t> counts, std::int32_t first_mag10,
                              std::int64_t disc_limit) {
  magnitude_key key;
  bool seen = false;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    if (counts[i] == 0) continue;
    const std::int32_t mag10 = first_mag10 + static_cast<std::int32_t>(i);
    if (!seen) key.brightest = mag10;
    seen = true;
    key.faintest = mag10;
    key.stars += counts[i];
    if (key.stars <= disc_limit) {
      key.faintest_disc = mag10;
      key.discs = key.stars;
    }
  }
  // Either there are no stars or the brightest step alone exceeds the limit. A value below
  // brightest makes the comparison in write_png reject the stars of that step.
  if (key.discs == 0) key.faintest_disc = key.brightest - 1;
  return key;
}

// The width is at least 720 and the map half as high as wide. counts_ is sized from width_, not
// the argument, so width_ has to be declared first in the class.
sky_map::sky_map(int width)
    : width_(std::max(width, 720)),
      counts_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(width_ / 2)) {}

std::size_t sky_map::disc_limit() const {
  // Grows with the picture's area: 2500 discs at 1440, 10,000 at 2880 and 625 at 720, the
  // narrowest.
  const double share = static_cast<double>(width_) / 1440.0;
  return std::max<std::size_t>(200, static_cast<std::size_t>(2500.0 * share * share));
}

magnitude_key sky_map::key() const {
  // The limit is also the heap's capacity, so a magnitude step that pick_magnitudes accepts has
  // all its stars in brightest_.
  return pick_magnitudes(per_magnitude_, first_mag10, static_cast<std::int64_t>(disc_limit()));
}

void sky_map::add_star(double ra, double dec, std::int32_t mag10) {
  const picture_point p = project(ra, dec, width_);
  const auto x = static_cast<std::size_t>(std::clamp(p.x, 0.0, width_ - 1.0));
  const auto y = static_cast<std::size_t>(std::clamp(p.y, 0.0, height() - 1.0));
  ++counts_[y * static_cast<std::size_t>(width_) + x];
  const auto m = std::clamp<std::int32_t>(mag10 - first_mag10, 0, magnitudes - 1);
  ++per_magnitude_[static_cast<std::size_t>(m)];

  // top() is the faintest star kept. A newcomer of equal magnitude is turned away, so the faintest
  // step in a full heap may be incomplete; write_png leaves such a step out through
  // key.faintest_disc.
  if (brightest_.size() < disc_limit()) {
    brightest_.push({mag10, ra, dec});
  } else if (mag10 < brightest_.top().mag10) {
    brightest_.pop();
    brightest_.push({mag10, ra, dec});
  }
}

void sky_map::write_png(const std::filesystem::path& path, const std::string& title) const {
  const magnitude_key key = this->key();
  const std::unique_ptr<cairo_surface_t, cairo_deleter> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width_, height()));
  const std::unique_ptr<cairo_t, cairo_deleter> cr(cairo_create(surface.get()));
  // cairo_create on a failed surface gives a context in the error state, so this one check covers
  // both.
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
    throw io_error::drawing(cairo_status_to_string(cairo_status(cr.get())), path_text(path));
  const painter p(cr.get(), width_);

  p.set(black);
  cairo_paint(cr.get());
  const std::vector<picture_point> rim = sky_outline(width_);
  // Fills the whole ellipse with the empty-sky colour, since paint_density leaves pixels without
  // stars as they are.
  cairo_move_to(cr.get(), rim.front().x, rim.front().y);
  for (const picture_point& at : rim) cairo_line_to(cr.get(), at.x, at.y);
  cairo_close_path(cr.get());
  p.set(density_colour(0));
  cairo_fill(cr.get());

  const double a = width_ / 2.0 - margin_of(width_);
  // Area of an ellipse with half axes a and a / 2: about 787,000 pixels at width 1440, or 0.052
  // square degrees each.
  const double sky_pixels = pi * a * a / 2;
  const std::vector<float> density =
      density_of(counts_, width_, static_cast<double>(key.stars) / sky_pixels);
  const float densest = *std::max_element(density.begin(), density.end());
  // Has to precede the drawing below, because it overwrites pixels outright and would erase lines
  // and discs wherever there are stars.
  paint_density(surface.get(), density, densest);
  draw_lines(p);

  // The brightest first, so the rims of fainter neighbours cut into them.
  std::vector<bright_star> discs;
  // Works on a copy, since popping empties the heap and the map must keep its stars.
  for (auto heap = brightest_; !heap.empty(); heap.pop()) {
    if (heap.top().mag10 <= key.faintest_disc) discs.push_back(heap.top());
  }
  std::reverse(discs.begin(), discs.end());
  for (const bright_star& star : discs)
    p.disc(project(star.ra, star.dec, width_), disc_radius(star.mag10, key, p.scale()));

  draw_grid_labels(p);
  draw_legend(p, title, key, densest, square_degrees_of_sky / sky_pixels);
  write_png_file(surface.get(), path);
}

}  // namespace star290
