/*
 * Paints the mark on a fixed grid of 64 by 64 units and lets cairo's matrix fit it to the
 * requested size. Later shapes cover earlier ones: the tile, then the links, then the discs that
 * hide the corners of the links.
 */
#include "icon_art.hpp"

#include <cmath>

#include <cairo.h>

namespace shell {

void draw_mark(cairo_t* cr, double size) {
  cairo_save(cr);
  // Scales line widths along with positions: at size 32 the factor is 0.5, and the 3.5 wide links
  // come out 1.75 wide.
  cairo_scale(cr, size / 64.0, size / 64.0);

  // Tile: a rounded square in the studio's deep blue.
  const double r = 14;
  cairo_new_sub_path(cr);
  // The corner centres lie r + 2 = 16 units from the edges, so the tile runs from 2 to 62.
  cairo_arc(cr, 64 - r - 2, r + 2, r, -M_PI / 2, 0);
  cairo_arc(cr, 64 - r - 2, 64 - r - 2, r, 0, M_PI / 2);
  cairo_arc(cr, r + 2, 64 - r - 2, r, M_PI / 2, M_PI);
  cairo_arc(cr, r + 2, r + 2, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 64, 64);
  cairo_pattern_add_color_stop_rgb(fill, 0, 0.11, 0.45, 0.72);
  cairo_pattern_add_color_stop_rgb(fill, 1, 0.05, 0.24, 0.45);
  cairo_set_source(cr, fill);
  cairo_fill(cr);
  cairo_pattern_destroy(fill);

  // Three nodes and their links.
  const double nodes[3][2] = {{20, 42}, {44, 20}, {46, 45}};
  cairo_set_source_rgb(cr, 0.82, 0.93, 0.98);
  cairo_set_line_width(cr, 3.5);
  cairo_move_to(cr, nodes[0][0], nodes[0][1]);
  cairo_line_to(cr, nodes[1][0], nodes[1][1]);
  cairo_line_to(cr, nodes[2][0], nodes[2][1]);
  cairo_close_path(cr);
  cairo_stroke(cr);
  const double radii[3] = {8, 7, 6};
  const double colours[3][3] = {{1.0, 0.78, 0.30}, {0.96, 0.98, 1.0}, {0.52, 0.88, 0.74}};
  for (int i = 0; i < 3; ++i) {
    cairo_arc(cr, nodes[i][0], nodes[i][1], radii[i], 0, 2 * M_PI);
    cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
    cairo_fill(cr);
  }

  cairo_restore(cr);
}

}  // namespace shell
