/*
 * Tests the choice between GPU and software compositing in two halves. use_gpu_compositing()
 * decides from a plain GpuFacts value, so its cases need no particular machine. probe_gpu() fills
 * in those facts, and its test sets the environment variables it reads.
 */
#include <gtest/gtest.h>

#include "platform/gtk/gpu_policy.hpp"
#include "scoped_env.hpp"

namespace tremora::platform::gtk {
namespace {

struct Case {
  const char* name;
  GpuFacts facts;
  bool gpu;
};

TEST(GpuPolicy, ComposesWithGlOnlyWhereAGpuCanDoIt) {
  // A recognised override beats the facts both ways: "on" wins even with software forced and no
  // render node. Otherwise a render node is needed and software must not be forced.
  const Case cases[] = {
      {"render node", {"", false, true}, true},
      {"no render node: Mesa has only software renderers", {"", false, false}, false},
      {"software forced despite a render node", {"", true, true}, false},
      {"override on without a GPU", {"1", false, false}, true},
      {"override on, word", {"on", true, false}, true},
      {"override off with a GPU", {"0", false, true}, false},
      {"override off, word", {"off", false, true}, false},
      {"unknown override leaves the facts to decide", {"maybe", false, true}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(use_gpu_compositing(c.facts), c.gpu) << c.name;
}

TEST(GpuPolicy, ProbeReadsTheOverrideAndTheSoftwareSwitch) {
  const fakes::ScopedEnv override_value("TREMORA_GPU_COMPOSITING", "off");
  const fakes::ScopedEnv software("LIBGL_ALWAYS_SOFTWARE", "1");
  const GpuFacts facts = probe_gpu();
  EXPECT_EQ(facts.override_value, "off");
  EXPECT_TRUE(facts.software_forced);
  // Set over the earlier "1" and probed again: the value "0" counts as off, so being set is not
  // enough.
  const fakes::ScopedEnv software_off("LIBGL_ALWAYS_SOFTWARE", "0");
  EXPECT_FALSE(probe_gpu().software_forced);
}

}  // namespace
}  // namespace tremora::platform::gtk
