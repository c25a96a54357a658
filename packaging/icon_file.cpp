// Build-time tool: writes the studio's mark (the window icon's picture) as a PNG of one size or as a
// scalable SVG, for the icon theme folders the package installs.
// Usage: icon_file OUT.png SIZE | icon_file OUT.svg
#include <charconv>
#include <cstdio>
#include <string_view>

#include <cairo-svg.h>
#include <cairo.h>

#include "icon_art.hpp"

namespace {

// Exit code 2 marks a wrong command line; a failure to draw or write ends with 1.
int usage() {
  std::fputs("usage: icon_file OUT.png SIZE | icon_file OUT.svg\n", stderr);
  return 2;
}

// Takes over the surface and destroys it on both outcomes. An error from drawing wins over the
// surface's own status, which has to be read before the destroy.
bool written(cairo_surface_t* surface, cairo_status_t status, const char* out) {
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status == CAIRO_STATUS_SUCCESS) return true;
  std::fprintf(stderr, "icon_file: cannot write %s: %s\n", out, cairo_status_to_string(status));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const char* out = argv[1];
  const std::string_view name = out;

  // An .svg name with a size after it skips this branch and ends in the usage message.
  if (argc == 2 && name.ends_with(".svg")) {
    constexpr double size = 64;
    cairo_surface_t* surface = cairo_svg_surface_create(out, size, size);
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
    cairo_t* cr = cairo_create(surface);
    shell::draw_mark(cr, size);
    const cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    // Finishing writes out what is still pending, so that a write error shows in the surface
    // status that written reads next.
    cairo_surface_finish(surface);
    return written(surface, status, out) ? 0 : 1;
  }

  if (argc != 3 || !name.ends_with(".png")) return usage();
  const std::string_view text = argv[2];
  int size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  // Requiring end to reach the end of the text refuses "64px", which from_chars alone would read
  // as 64.
  if (error != std::errc() || end != text.data() + text.size() || size < 16 || size > 1024) return usage();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  shell::draw_mark(cr, size);
  cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  // After a drawing error no PNG is written, and written reports that first error.
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png(surface, out);
  return written(surface, status, out) ? 0 : 1;
}
