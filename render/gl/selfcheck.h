#pragma once
// Before frames go to the graphics device, it draws two small frames and compares them with the
// processor's pixels (see dx/checkframes.h). The first proves the shader's text: lines in several
// pens, sizes and styles over greys, the three colours, symbols and a background picture, and
// over each other; where one pixel differs, text is read back for this run instead. The second
// uses every kind of drawing (fills, plain and keyed blits that enlarge, shrink and cross every
// edge, text over pictures): a device that differs there by one pixel is not used.
#include <string>

#include "render/frame/checkframe.h"
#include "render/gl/gltext.h"

namespace tess {

class TGlComposer;

struct TSelfCheck {
  bool passed = false;
  double milliseconds = 0;
  std::string why;  // when not passed
  TTextPath textPath = TTextPath::kShader;
  std::string textWhy;  // why text is read back
};

// Runs in the context current now and sets the composer's text path; the composer's next frame
// draws at its own size again.
TSelfCheck RunSelfCheck(TGlComposer& composer, const TSelfCheckFrames& frames);

// What the renderer line says of the text path.
std::string DescribeTextPath(const TSelfCheck& check);

}  // namespace tess
