// Which GL renderers count as drawing in software, the question that decides how pages are painted,
// and how the environment says that they are painted on the CPU.
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <glib.h>
#include <gtest/gtest.h>

#include "web_engine.hpp"

namespace {

// Both tests walk a table of inputs with the expected yes or no and compare it with what the shell
// answers. Renderer names are passed in directly, while the painting question is answered from the
// process environment, so that test changes the variable before each call and restores it at the
// end.
struct RendererCase {
  std::optional<std::string_view> renderer;
  bool software;
};

// A missing or empty name counts as software. The zink row needs a match inside the name, and the
// AMD row contains "LLVM" yet is a GPU, so that word alone must not decide.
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

TEST(PaintingOnCpu, EveryValueButZeroMeansTheCpuAsTheEngineReadsIt) {
  const char* const variable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
  const char* const before = g_getenv(variable);
  // Copied before the loop, because changing the variable can invalidate the pointer from
  // g_getenv; afterwards that pointer only tells unset from empty.
  const std::string kept = before ? before : "";
  const std::string long_value(4096, 'x');
  const std::pair<const char*, bool> cases[] = {
      {"1", true},  {"", true},     {"2", true},    {"true", true},           {long_value.c_str(), true},
      {"0", false}, {nullptr, false}, {"00", true}, {"false", true},
  };
  for (const auto& [value, cpu] : cases) {
    if (value) g_setenv(variable, value, TRUE);
    else g_unsetenv(variable);
    EXPECT_EQ(shell::painting_on_cpu(), cpu) << (value ? value : "(unset)");
  }
  if (before) g_setenv(variable, kept.c_str(), TRUE);
  else g_unsetenv(variable);
}

}  // namespace
