// A canvas as UTF-8 text for today's terminals: every cell written, each
// row from its first column and ended by a line end of its own, so that
// nothing depends on the terminal's width or on wrapping at column 80; the
// exact VGA colours in 24-bit form, whatever the terminal's theme.
//
// The text reads back through the console driver to the same cells: each
// colour change is one SGR sequence that the driver reads as "reset, bold,
// foreground, background, blink" and a terminal then overrides with 24-bit
// colours in their colon form (one unknown parameter to the driver), with
// 22 (and, for iCE colours, 25) taking back bold and blink there. A row as
// wide as the driver's line (80 columns or more) wraps in the driver by
// itself, so it ends with NEL (ESC E), a line end for a terminal that the
// driver drops; a narrower row ends with CR LF.
#pragma once
#include <string>

#include "tools/canvas.h"

namespace art {

// Rows 1..rows of the canvas, all its columns.
std::string Utf8Picture(const Canvas& canvas, int rows, bool ice_colours);

}  // namespace art
