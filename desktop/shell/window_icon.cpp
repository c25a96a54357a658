/*
 * Paints the mark into an in-memory cairo surface and copies its pixels into a new pixbuf, so the
 * surface can be released before returning.
 */
#include "window_icon.hpp"

#include <gdk/gdk.h>

#include "icon_art.hpp"

namespace shell {

GdkPixbuf* draw_window_icon(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  draw_mark(cr, size);
  cairo_destroy(cr);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return pixbuf;
}

}  // namespace shell
