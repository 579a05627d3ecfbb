// The status item's state pictures, drawn from a small made-up icon.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/status_pixmap.hpp"

namespace {

using tremora::platform::status_icon_argb;
using tremora::platform::StatusIcon;

constexpr int kSide = 20;

// Opaque blue with a transparent top row.
std::vector<std::uint8_t> icon() {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) rgba.insert(rgba.end(), {20, 60, 200, static_cast<std::uint8_t>(y == 0 ? 0 : 255)});
  }
  return rgba;
}

struct Argb {
  int a, r, g, b;
};

Argb at(const std::vector<std::uint8_t>& argb, int x, int y) {
  const auto i = static_cast<std::size_t>((y * kSide + x) * 4);
  return {argb[i], argb[i + 1], argb[i + 2], argb[i + 3]};
}

TEST(StatusPixmap, NormalIsTheIconInNetworkOrder) {
  const auto source = icon();
  const auto out = status_icon_argb(source.data(), kSide, kSide, kSide * 4, StatusIcon::normal);
  ASSERT_EQ(out.size(), source.size());
  const auto pixel = at(out, 5, 5);
  EXPECT_EQ((std::vector<int>{pixel.a, pixel.r, pixel.g, pixel.b}), (std::vector<int>{255, 20, 60, 200}));
  EXPECT_EQ(at(out, 5, 0).a, 0);
}

TEST(StatusPixmap, OfflineIsGreyAndFaded) {
  const auto source = icon();
  const auto out = status_icon_argb(source.data(), kSide, kSide, kSide * 4, StatusIcon::offline);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const auto pixel = at(out, x, y);
      EXPECT_TRUE(pixel.r == pixel.g && pixel.g == pixel.b) << x << "," << y;
      EXPECT_LT(pixel.a, 200);
    }
  }
}

TEST(StatusPixmap, AlertHasARedBadgeInTheLowerRightAndLeavesTheRestAlone) {
  const auto source = icon();
  const auto out = status_icon_argb(source.data(), kSide, kSide, kSide * 4, StatusIcon::alert);
  const auto badge = at(out, kSide * 3 / 4, kSide * 3 / 4);
  EXPECT_EQ(badge.a, 255);
  EXPECT_GT(badge.r, 200);
  EXPECT_LT(badge.g, 60);
  const auto normal = status_icon_argb(source.data(), kSide, kSide, kSide * 4, StatusIcon::normal);
  const auto corner = at(out, 2, 2);
  const auto plain = at(normal, 2, 2);
  EXPECT_EQ((std::vector<int>{corner.a, corner.r, corner.g, corner.b}),
            (std::vector<int>{plain.a, plain.r, plain.g, plain.b}));
}

TEST(StatusPixmap, NothingToDrawGivesNothing) {
  EXPECT_TRUE(status_icon_argb(nullptr, kSide, kSide, kSide * 4, StatusIcon::alert).empty());
  const auto source = icon();
  EXPECT_TRUE(status_icon_argb(source.data(), 0, kSide, kSide * 4, StatusIcon::normal).empty());
}

}  // namespace
