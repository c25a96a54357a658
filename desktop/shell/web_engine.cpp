#include "web_engine.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

namespace shell {
namespace {

constexpr const char* cpu_painting_variable = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// GDK's display as EGL names it: its platform, the client extensions that give that platform to
// EGL, and the native pointer.
struct NativeDisplay {
  EGLenum platform;
  const char* khr_extension;
  const char* ext_extension;
  void* pointer;
};

std::optional<NativeDisplay> native_display(GdkDisplay* display) {
#ifdef GDK_WINDOWING_X11
  if (GDK_IS_X11_DISPLAY(display))
    return NativeDisplay{EGL_PLATFORM_X11_KHR, "EGL_KHR_platform_x11", "EGL_EXT_platform_x11",
                         gdk_x11_display_get_xdisplay(display)};
#endif
#ifdef GDK_WINDOWING_WAYLAND
  if (GDK_IS_WAYLAND_DISPLAY(display))
    return NativeDisplay{EGL_PLATFORM_WAYLAND_KHR, "EGL_KHR_platform_wayland", "EGL_EXT_platform_wayland",
                         gdk_wayland_display_get_wl_display(display)};
#endif
  return std::nullopt;
}

// EGL on the display that GTK opened, the one WebKit draws for. The platform is named with the
// pointer: eglGetDisplay would take the pointer for whatever platform EGL_PLATFORM names (Mesa reads
// an X11 display as a Wayland one, and crashes). Where the library cannot be told the platform, GL
// is not asked at all. The EXT form is the one to call: epoxy gives EGL 1.5's own only while a
// display is current, and ends the process when asked for it before.
EGLDisplay egl_display(GdkDisplay* display) {
  const auto native = native_display(display);
  // Client extensions, asked of no display.
  if (!native || !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_platform_base") ||
      !(epoxy_has_egl_extension(EGL_NO_DISPLAY, native->khr_extension) ||
        epoxy_has_egl_extension(EGL_NO_DISPLAY, native->ext_extension)))
    return EGL_NO_DISPLAY;
  return eglGetPlatformDisplayEXT(native->platform, native->pointer, nullptr);
}

}  // namespace

bool software_renderer(std::optional<std::string_view> renderer) {
  if (!renderer || renderer->empty()) return true;
  constexpr std::array<std::string_view, 4> software{"llvmpipe", "softpipe", "swrast", "software rasterizer"};
  std::string name(*renderer);
  for (char& letter : name) letter = g_ascii_tolower(letter);
  return std::ranges::any_of(software, [&name](std::string_view mark) { return name.contains(mark); });
}

std::optional<std::string> gl_renderer() {
  // Without a loadable EGL library epoxy would end the process at the first call.
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !epoxy_has_egl()) return std::nullopt;
  const EGLDisplay egl = egl_display(display);
  // The display is left initialised: WebKit initialises EGL on the same display for its own drawing,
  // and ending it here would cost more than the whole question (a software driver joins its threads).
  if (egl == EGL_NO_DISPLAY || !eglInitialize(egl, nullptr, nullptr)) return std::nullopt;
  // A context current on no surface at all is enough to be told the renderer's name.
  if (!epoxy_has_egl_extension(egl, "EGL_KHR_surfaceless_context") || !eglBindAPI(EGL_OPENGL_ES_API))
    return std::nullopt;
  const std::array<EGLint, 3> wanted{EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint found = 0;
  if (!eglChooseConfig(egl, wanted.data(), &config, 1, &found) || found < 1) return std::nullopt;
  const std::array<EGLint, 3> version{EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  const EGLContext context = eglCreateContext(egl, config, EGL_NO_CONTEXT, version.data());
  if (context == EGL_NO_CONTEXT) return std::nullopt;
  std::optional<std::string> renderer;
  if (eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
    if (const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER))) renderer = name;
    eglMakeCurrent(egl, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  eglDestroyContext(egl, context);
  return renderer;
}

void choose_painting() {
  // WebKit's GPU painting compiles a shader for each kind of drawing before it first shows it;
  // with a software GL driver (no GPU, a virtual display) and a fresh shader cache, the many kinds
  // the studio page draws held its window blank for seconds at the first start. Its painting is
  // light work for the CPU, and WebGL (the 3D view) still draws through GL. A GPU compiles those
  // shaders in moments and likely paints for less than the CPU, so there the engine paints as it
  // chooses. A value given to the program from outside is kept, and then GL is not asked.
  if (g_getenv(cpu_painting_variable) != nullptr) return;
  if (software_renderer(gl_renderer())) g_setenv(cpu_painting_variable, "1", FALSE);
}

bool painting_on_cpu() {
  // As the engine reads it: set to anything but "0" (the empty value too), pages are painted on the
  // CPU.
  const char* value = g_getenv(cpu_painting_variable);
  return value != nullptr && std::string_view(value) != "0";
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
  // The page is told when it is painted on the CPU: its style sheet then draws what the compositor
  // would draw slowly in software (a modal dialog's blurred backdrop) with the page's own painting.
  if (painting_on_cpu()) {
    WebKitUserScript* mark = webkit_user_script_new("document.documentElement.dataset.painting = 'cpu';",
                                                    WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(webkit_web_view_get_user_content_manager(view), mark);
    webkit_user_script_unref(mark);
  }
}

}  // namespace shell
