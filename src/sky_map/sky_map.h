// An all-sky picture of a star database, drawn with Cairo and written as PNG.
//
// Hammer's equal-area projection, right ascension 0 in the middle and
// growing to the left (the sky as seen from the Earth), north up. The number
// of stars per pixel is shaded on a logarithmic scale, so a database of
// millions of stars still shows its structure; the brightest stars are discs
// above it, growing with brightness. A grid of right ascension and
// declination and the 290 area boundaries lie faint on top; a title, the star
// count, the magnitudes present and a key of the shading frame the sky.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <queue>
#include <span>
#include <string>
#include <vector>

namespace star290 {

struct picture_point {
  double x = 0.0;
  double y = 0.0;
};

// Where a position (radians) falls in a picture `width` pixels wide and
// half as high.
picture_point project(double ra, double dec, int width);

// The magnitudes a map shows, in tenths of a magnitude.
struct magnitude_key {
  std::int64_t stars = 0;
  std::int32_t brightest = 0;
  std::int32_t faintest = 0;
  // Stars at most this faint are discs; brighter than `brightest` when no
  // star is (the brightest magnitude alone has more stars than discs fit).
  std::int32_t faintest_disc = 0;
  std::int64_t discs = 0;
};

// Picks the key from the stars per magnitude: counts[i] stars of magnitude
// first_mag10 + i. The discs are the stars of the brightest magnitudes, as
// many whole tenths of a magnitude as keep them at most `disc_limit`.
magnitude_key pick_magnitudes(std::span<const std::int64_t> counts, std::int32_t first_mag10,
                              std::int64_t disc_limit);

class sky_map {
 public:
  // width: at least 720 pixels (the legend needs them); the height is half.
  explicit sky_map(int width);

  int width() const { return width_; }
  int height() const { return width_ / 2; }
  std::int64_t stars() const { return key().stars; }
  magnitude_key key() const;

  void add_star(double ra, double dec, std::int32_t mag10);

  // Draws the picture and writes it; `title` heads it (none when empty).
  // Throws io_error, naming the file, when it cannot be written.
  void write_png(const std::filesystem::path& path, const std::string& title) const;

 private:
  struct bright_star {
    std::int32_t mag10;
    double ra;
    double dec;
    bool operator<(const bright_star& other) const { return mag10 < other.mag10; }
  };
  // The magnitudes a record holds, -2.0 to 25.5.
  static constexpr std::int32_t first_mag10 = -20;
  static constexpr std::size_t magnitudes = 276;

  std::size_t disc_limit() const;

  int width_;
  std::vector<std::uint32_t> counts_;  // stars per pixel
  std::array<std::int64_t, magnitudes> per_magnitude_{};
  // The brightest stars seen, at most disc_limit(); the faintest on top.
  std::priority_queue<bright_star> brightest_;
};

}  // namespace star290
