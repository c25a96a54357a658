/* Hands out the bytes of the resource bundle that glib-compile-resources generated, so the example
 * module can open it as a GResource of its own. The bundle is never put on GLib's process-wide
 * resource list: that list registers lazily, and a lookup racing the first registration on another
 * thread can find the resource not set yet. */
#include <stddef.h>

#include "example_media_resources.c"

const void *vg_example_media_bundle(size_t *size);

const void *vg_example_media_bundle(size_t *size) {
  /* The generated array ends with a NUL that is not part of the bundle. */
  *size = sizeof vg_example_media_resource_data.data - 1;
  return vg_example_media_resource_data.data;
}
