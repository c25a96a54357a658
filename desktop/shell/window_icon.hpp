#pragma once
// The window icon: the studio's mark (icon_art.hpp), drawn at start-up so no image file needs to ship
// with the program.
typedef struct _GdkPixbuf GdkPixbuf;

namespace shell {

// A new square RGBA image of `size` pixels; the caller owns the reference.
GdkPixbuf* draw_window_icon(int size);

}  // namespace shell
