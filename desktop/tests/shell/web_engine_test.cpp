// Which GL renderers count as drawing in software, the question that decides how pages are painted.
#include <optional>
#include <string_view>

#include <gtest/gtest.h>

#include "web_engine.hpp"

namespace {

struct RendererCase {
  std::optional<std::string_view> renderer;
  bool software;
};

TEST(SoftwareRenderer, SoftwareDriversAndNoGlAreSoftwareGpusAreNot) {
  const RendererCase cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
      {"softpipe", true},
      {"Software Rasterizer", true},
      {"Mesa DRI swrast", true},
      {"zink Vulkan 1.3(llvmpipe (LLVM 15.0.6, 256 bits) (MESA_LLVMPIPE))", true},
      {std::nullopt, true},
      {"", true},
      {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
      {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
      {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
      {"Mali-G52 (Panfrost)", false},
  };
  for (const auto& [renderer, software] : cases)
    EXPECT_EQ(shell::software_renderer(renderer), software) << (renderer ? *renderer : "(no renderer)");
}

}  // namespace
