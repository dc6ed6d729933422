// The icons of the box types, drawn by the program itself with cairo, so
// that showing a box reads no icon theme and no MIME database.
#pragma once

#include <cstdint>

struct _cairo_surface;

namespace desktop {

// The icon of the icon bits of a box type, `pixels` square on a display of
// `scale` device pixels to a pixel: drawn afresh at `pixels` times `scale`,
// so that it is sharp there (the caller owns the surface); null for a box
// without icon or when it cannot be drawn.
_cairo_surface* DrawBoxIcon(std::uint16_t type, int pixels, int scale);

}  // namespace desktop
