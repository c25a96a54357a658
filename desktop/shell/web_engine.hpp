#pragma once
// How the program asks WebKit to paint its pages. The bare window of the desktop benchmarks asks
// the same, so that its page is measured in the same engine as the studio.
#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitWebView WebKitWebView;

namespace shell {

// Whether GL draws in software, given its renderer's name as the driver reports it (llvmpipe,
// softpipe, the software rasterizer); no renderer at all (no GL, or GL that cannot start) counts
// as software too.
bool software_renderer(std::optional<std::string_view> renderer);

// The name of the GL renderer on GTK's display, or nothing when GL cannot be had there, or EGL
// cannot be told that display's platform. Call it after GTK has started.
std::optional<std::string> gl_renderer();

// After GTK has started and before the first web view: pages are painted on the CPU where GL draws
// in software, and as the engine chooses where it draws on a GPU, unless the environment says.
void choose_painting();

// Whether pages are painted on the CPU: the environment's word as the engine reads it (any value
// but "0"), as choose_painting() left it.
bool painting_on_cpu();

// For each new web view: boxes that scroll are scrolled by the page's own painting, not as layers
// of their own, and a frame composites only what changed; where pages are painted on the CPU, the
// page's root element carries data-painting="cpu".
void settle_painting(WebKitWebView* view);

}  // namespace shell
