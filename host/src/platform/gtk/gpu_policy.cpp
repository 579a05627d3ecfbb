/*
 * Decides on GL compositing from facts gathered separately, so the decision itself depends only on
 * its argument; a recognised override beats both probed facts.
 */
#include "platform/gtk/gpu_policy.hpp"

#include <cstdlib>
#include <filesystem>

namespace tremora::platform::gtk {

bool use_gpu_compositing(const GpuFacts& facts) {
  if (facts.override_value == "1" || facts.override_value == "on") return true;
  if (facts.override_value == "0" || facts.override_value == "off") return false;
  return facts.has_render_node && !facts.software_forced;
}

GpuFacts probe_gpu() {
  GpuFacts facts;
  if (const char* value = std::getenv("TREMORA_GPU_COMPOSITING")) facts.override_value = value;
  const char* software = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  // Unset, empty and "0" all count as not forced.
  facts.software_forced = software != nullptr && *software != '\0' && std::string(software) != "0";
  std::error_code error;
  // With the error code, a missing /dev/dri gives an empty loop instead of an exception, leaving
  // has_render_node false.
  for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
    if (entry.path().filename().string().rfind("renderD", 0) == 0) {
      facts.has_render_node = true;
      break;
    }
  }
  return facts;
}

}  // namespace tremora::platform::gtk
