/*
 * Redraws an RGBA picture pixel by pixel for one status state and returns it as ARGB bytes. A
 * pixel is turned into fractions of 1, greyed and faded for offline or covered by two stacked
 * discs for alert, then rounded back to bytes. A null picture or a side below 1 gives an empty
 * result.
 */
#include "platform/status_pixmap.hpp"

#include <algorithm>
#include <cmath>

namespace tremora::platform {
namespace {

struct Pixel {
  double r, g, b, a;  // 0..1, straight alpha
};

// `top` over `bottom`, both straight alpha.
Pixel over(const Pixel& top, const Pixel& bottom) {
  const double a = top.a + bottom.a * (1 - top.a);
  // Where both layers are fully clear, the division below would be by zero.
  if (a <= 0) return {0, 0, 0, 0};
  const auto mix = [&](double t, double b) { return (t * top.a + b * bottom.a * (1 - top.a)) / a; };
  return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), a};
}

// How much of the pixel at (x, y) lies inside a disc: a one-pixel soft edge.
double coverage(double x, double y, double cx, double cy, double radius) {
  const double distance = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
  // A pixel centre exactly on the edge gives 0.5; half a pixel further in gives 1, half a pixel
  // further out 0.
  return std::clamp(radius - distance + 0.5, 0.0, 1.0);
}

std::uint8_t byte(double value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255)); }

}  // namespace

std::vector<std::uint8_t> status_icon_argb(const std::uint8_t* rgba, int width, int height, std::size_t stride,
                                           StatusIcon icon) {
  std::vector<std::uint8_t> out;
  if (rgba == nullptr || width <= 0 || height <= 0) return out;
  out.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  const double side = std::min(width, height);
  // The badge: a red disc ringed in white, a third of the icon across.
  const double radius = side * 0.2;
  const double ring = std::max(1.0, side * 0.06);
  // One ringed radius in from the right and bottom sides, so the badge just touches both: at
  // 50x50, radius 10 and ring 3 put the centre at 37.
  const double cx = width - radius - ring;
  const double cy = height - radius - ring;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = rgba + static_cast<std::size_t>(y) * stride;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
      Pixel pixel{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
      if (icon == StatusIcon::offline) {
        const double grey = 0.299 * pixel.r + 0.587 * pixel.g + 0.114 * pixel.b;
        pixel = {grey, grey, grey, pixel.a * 0.6};
      } else if (icon == StatusIcon::alert) {
        // The larger white disc goes first; the red one painted over it leaves only the ring
        // showing.
        pixel = over({1, 1, 1, coverage(x, y, cx, cy, radius + ring)}, pixel);
        pixel = over({0.86, 0.1, 0.1, coverage(x, y, cx, cy, radius)}, pixel);
      }
      out.push_back(byte(pixel.a));
      out.push_back(byte(pixel.r));
      out.push_back(byte(pixel.g));
      out.push_back(byte(pixel.b));
    }
  }
  return out;
}

}  // namespace tremora::platform
