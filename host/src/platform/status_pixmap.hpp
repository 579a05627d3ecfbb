#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host.hpp"

namespace tremora::platform {

// The application icon drawn for a status state, as a StatusNotifierItem's
// IconPixmap carries it: ARGB32 in network byte order, not premultiplied.
// `rgba`: height rows of `stride` bytes, straight (not premultiplied) RGBA.
// Offline is the icon greyed and faded; alert adds a red badge in the
// lower right corner, so the state reads at panel size without colour names.
std::vector<std::uint8_t> status_icon_argb(const std::uint8_t* rgba, int width, int height, std::size_t stride,
                                           StatusIcon icon);

}  // namespace tremora::platform
