// An all-sky picture of a star database, written as PNG.
//
// Hammer's equal-area projection, right ascension 0 in the middle and
// growing to the left (the sky as seen from the Earth), north up. Every star
// adds its light to the pixel it falls on, so dense fields glow; the
// brightest stars are drawn as discs growing with brightness. The 290 area
// boundaries lie faint on top, and a legend gives the star count and the
// magnitude range.
#pragma once

#include <cstdint>
#include <filesystem>
#include <queue>
#include <string>
#include <vector>

namespace star290::cli {

struct picture_point {
  double x = 0.0;
  double y = 0.0;
};

// Where a position (radians) falls in a picture `width` pixels wide and
// half as high.
picture_point project(double ra, double dec, int width);

class sky_map {
 public:
  // width: at least 720 pixels (the legend needs them); the height is half.
  explicit sky_map(int width);

  int width() const { return width_; }
  int height() const { return width_ / 2; }
  std::int64_t stars() const { return stars_; }

  void add_star(double ra, double dec, std::int32_t mag10);

  // Draws the picture and writes it; `title` heads the legend. Throws
  // io_error when the file cannot be written.
  void write_png(const std::filesystem::path& path, const std::string& title) const;

  struct bright_star {
    std::int32_t mag10;
    double ra;
    double dec;
    bool operator<(const bright_star& other) const { return mag10 < other.mag10; }
  };

 private:
  int width_;
  std::vector<float> light_;  // per pixel, in units of a magnitude 20 star
  std::int64_t stars_ = 0;
  std::int32_t brightest_ = 0;
  std::int32_t faintest_ = 0;
  // The brightest stars, drawn as discs; the faintest of them on top.
  std::priority_queue<bright_star> discs_;
};

}  // namespace star290::cli
