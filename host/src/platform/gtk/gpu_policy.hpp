#pragma once

#include <string>

namespace tremora::platform::gtk {

// What decides whether the web view composites with GL.
struct GpuFacts {
  // TREMORA_GPU_COMPOSITING: "1"/"on" or "0"/"off"; anything else leaves the choice to the facts below.
  std::string override_value;
  // LIBGL_ALWAYS_SOFTWARE is set (Mesa then renders with llvmpipe whatever the hardware).
  bool software_forced = false;
  // A DRM render node exists (/dev/dri/renderD*); without one Mesa has only its software renderers.
  bool has_render_node = false;
};

// GL compositing on a software rasteriser costs most of a core while anything
// moves and seconds at start-up, so it is used only where a GPU can do it.
bool use_gpu_compositing(const GpuFacts& facts);

// The facts of this machine and environment.
GpuFacts probe_gpu();

}  // namespace tremora::platform::gtk
