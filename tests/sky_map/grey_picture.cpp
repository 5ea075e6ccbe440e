/*
 * Decodes a PNG with cairo into one row-by-row vector of integer grey levels, so tests can compare
 * brightness at a point.
 */
#include "sky_map/grey_picture.h"

#include <cairo.h>

#include <cstdint>
#include <cstring>

namespace star290::testing {

grey_picture read_png(const std::filesystem::path& path) {
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  grey_picture picture;
  // A failed read leaves the picture 0 by 0; the surface is destroyed either way.
  if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
    picture.width = cairo_image_surface_get_width(surface);
    picture.height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < picture.height; ++y) {
      for (int x = 0; x < picture.width; ++x) {
        std::uint32_t pixel;
        std::memcpy(&pixel, data + y * stride + x * 4, 4);
        const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
        // The weights add up to 1000, so white stays 255 and pure green gives 149.
        picture.grey.push_back((r * 299 + g * 587 + b * 114) / 1000);
      }
    }
  }
  cairo_surface_destroy(surface);
  return picture;
}

}  // namespace star290::testing
