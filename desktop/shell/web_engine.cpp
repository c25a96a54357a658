#include "web_engine.hpp"

#include <string_view>

#include <webkit2/webkit2.h>

namespace shell {

void prefer_cpu_painting() {
  // WebKit's GPU painting compiles a shader for each kind of drawing before it first shows it;
  // with a software GL driver (no GPU, a virtual display) and a fresh shader cache, the many kinds
  // the studio page draws held its window blank for seconds at the first start. Its painting is
  // light work for the CPU, and WebGL (the 3D view) still draws through GL. A value given to the
  // program from outside is kept.
  g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

void settle_painting(WebKitWebView* view) {
  // A box that scrolls on its own (the sidebar, a dialog's form) would otherwise become a
  // composited layer, and with it everything painted over or after it: the header, the toolbar and
  // the whole graph canvas. Each frame then composited all of them, and a blink of a focused text
  // caret cost the web process three times the work of one layer. Scrolled by the page's own
  // painting, the picture is the same.
  // And a frame composites only the part of the window that changed: a caret's blink, the
  // sidebar's fading scrollbar after a scroll (seconds of frames) or a hover costs a fraction of a
  // whole-window frame.
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize at = 0; at < webkit_feature_list_get_length(features); ++at) {
    WebKitFeature* feature = webkit_feature_list_get(features, at);
    const std::string_view name = webkit_feature_get_identifier(feature);
    if (name == "AsyncOverflowScrolling") webkit_settings_set_feature_enabled(settings, feature, FALSE);
    if (name == "UseDamagingInformationForCompositing") webkit_settings_set_feature_enabled(settings, feature, TRUE);
  }
  webkit_feature_list_unref(features);
}

}  // namespace shell
