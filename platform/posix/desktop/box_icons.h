// The icons of the box types, drawn by the program itself with cairo, so
// that showing a box reads no icon theme and no MIME database.
#pragma once

#include <cstdint>

struct _GdkPixbuf;

namespace desktop {

// The icon of the icon bits of a box type, `pixels` square, drawn afresh
// (the caller owns the reference); null for a box without icon or when it
// cannot be drawn.
_GdkPixbuf* DrawBoxIcon(std::uint16_t type, int pixels);

}  // namespace desktop
