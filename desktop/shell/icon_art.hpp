#pragma once
// The studio's mark: three linked nodes on a rounded tile. Drawn with cairo alone, so the window
// icon and the icons that packaging/ installs come from the same picture, each drawn at its own
// size rather than scaled from one bitmap.
typedef struct _cairo cairo_t;

namespace shell {

// Draws the mark into the square from (0, 0) to (size, size) of `cr`, on a transparent ground.
void draw_mark(cairo_t* cr, double size);

}  // namespace shell
