#pragma once
// Text on the device, two ways. By default in the shader: the glyphs' coverage is taken once
// from the GUI layer's own drawing of the text (white over black gives each pixel's coverage),
// and each frame the pixels beneath are copied on the device and mixed with the pen by the GUI
// layer's arithmetic; nothing comes back to the processor. The self-check proves at start that
// this gives the GUI layer's very pixels; where it does not, text is read back instead: the few
// pixels under it come back from the device, the GUI layer draws into them, and the result is
// drawn as a picture of its own. The credit line stays in place over a background that rarely
// changes under it: while the drawings beneath it are the last frame's, its last pixels are drawn
// again without asking the device for them (a read-back waits for all the device's work).
//
// Needs the composer's context current, with the frame's buffer bound.
#include <cstdint>
#include <vector>

#include "render/frame/frameexecutor.h"

namespace tess {

class TGlProgram;

enum class TTextPath { kShader, kReadBack };

class TGlText {
 public:
  TGlText() = default;
  ~TGlText();
  TGlText(const TGlText&) = delete;
  TGlText& operator=(const TGlText&) = delete;

  void SetPath(TTextPath path) { path_ = path; }
  TTextPath Path() const { return path_; }

  // Draws the text of `frame.ops[index]` over what the frame buffer holds now (drawings batched
  // before it must have been drawn). False when the device had no storage for it.
  bool Draw(const TFrameView& frame, size_t index, bool firstText, TGlProgram& program);
  // Ends a frame: coverage unused for a while is given back.
  void EndFrame();

  size_t DeviceBytes() const;

 private:
  // A text's coverage over its bounds (up to four glyphs' a pixel, one a channel), and its cell.
  struct Coverage {
    TTextOp text;
    TRect bounds, cell;
    bool layered = false;  // no pixel under more than four glyphs: the texture holds it
    uint32_t texture = 0;
    uint64_t lastUsed = 0;
  };
  // A drawing beneath a text, with the version of the picture it drew from.
  struct Beneath {
    TDrawRecord record;
    uint64_t version = 0;
  };
  // The last frame's first text as read back and drawn, and the drawings beneath that gave it.
  struct Patch {
    bool valid = false;
    TRect frame, bounds;
    TTextOp text;
    std::vector<Beneath> beneath;
  };
  // A texture that grows to the largest text drawn, holding a text's pixels or those beneath it.
  struct Scratch {
    uint32_t texture = 0;
    int32_t width = 0, height = 0;
  };

  bool DrawInShader(const TFrameView& frame, const TDrawRecord& record, const Coverage& coverage,
                    TGlProgram& program);
  bool DrawReadBack(const TFrameView& frame, size_t index, bool firstText, TGlProgram& program);
  const Coverage& CoverageOf(const TTextOp& text, const TRect& bounds);
  static bool MakeCoverage(const TTextOp& text, const TRect& bounds, std::vector<uint8_t>& layers);
  static void Ensure(Scratch& scratch, int32_t width, int32_t height, bool swizzle);
  // Reads the pixels under the text and draws the text into them as the processor would.
  void ReadBackAndDraw(const TTextOp& text, const TRect& bounds);
  static bool Reaches(const TDrawRecord& record, const TPictureTable& pictures, const TRect& area);

  TTextPath path_ = TTextPath::kShader;
  uint64_t frame_ = 0;
  std::vector<Coverage> coverage_;
  Scratch beneath_;  // the shader path's copy of the pixels beneath
  Scratch patch_;    // the read-back path's drawn text
  Patch kept_;
  std::vector<Beneath> under_;  // work space: this frame's drawings under the text
};

}  // namespace tess
