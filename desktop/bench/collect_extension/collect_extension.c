/* A web process extension for the memory benchmarks (web/bench/desktop-memory.bench.mjs), loaded
 * only by the benchmarks' copy of the program and by the bare window: on the user message
 * "collect" it runs a full JavaScript garbage collection at once on the page's heap, then answers
 * the message and writes "collected" to the error stream, so that a benchmark can read what stays
 * alive after a collection. */
#include <JavaScriptCore/JSBase.h>
#include <webkit2/webkit-web-extension.h>

#include <stdio.h>

/* Exported by JavaScriptCore beside JSGarbageCollect (which only hints that a collection is due),
 * declared in its private headers. */
extern void JSSynchronousGarbageCollectForDebugging(JSContextRef context);

static gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer data) {
  (void)data;
  if (g_strcmp0(webkit_user_message_get_name(message), "collect") != 0) return FALSE;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  JSGlobalContextRef context = webkit_frame_get_javascript_global_context(webkit_web_page_get_main_frame(page));
  G_GNUC_END_IGNORE_DEPRECATIONS
  JSSynchronousGarbageCollectForDebugging(context);
  fprintf(stderr, "collected\n");
  fflush(stderr);
  webkit_user_message_send_reply(message, webkit_user_message_new("collected", NULL));
  return TRUE;
}

static void on_page_created(WebKitWebExtension* extension, WebKitWebPage* page, gpointer data) {
  (void)extension;
  (void)data;
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), NULL);
}

G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension* extension) {
  g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), NULL);
}
