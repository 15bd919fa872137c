#pragma once
// Drawing a recorded text. Every executor of a recorded frame draws text through this one
// routine, or proves at start that it draws the very same pixels, so that text looks the same
// whoever draws the frame.
#include "render/frame/drawlist.h"

class QPainter;

namespace tess {

// Draws the text through a painter (clipped by the caller).
void PaintTextOp(QPainter& painter, const TTextOp& text);

// The text's cell, which an opaque text fills with its brush before drawing the glyphs.
TRect TextCell(const TTextOp& text);

}  // namespace tess
