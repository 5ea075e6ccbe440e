// A PNG read back for the sky map's tests.
#pragma once

#include <filesystem>
#include <vector>

namespace star290::testing {

// A PNG read back as grey levels, 0 to 255; empty when it is no PNG.
struct grey_picture {
  int width = 0;
  int height = 0;
  std::vector<int> grey;
  int at(double x, double y) const {
    return grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(x)];
  }
};

grey_picture read_png(const std::filesystem::path& path);

}  // namespace star290::testing
