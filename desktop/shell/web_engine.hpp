#pragma once
// How the program asks WebKit to paint its pages. The bare window of the desktop benchmarks asks
// the same, so that its page is measured in the same engine as the studio.
typedef struct _WebKitWebView WebKitWebView;

namespace shell {

// Before GTK starts: pages are painted on the CPU unless the environment says otherwise.
void prefer_cpu_painting();

// For each new web view: boxes that scroll are scrolled by the page's own painting, not as layers
// of their own, and a frame composites only what changed.
void settle_painting(WebKitWebView* view);

}  // namespace shell
