#pragma once
// The composer's programs: every drawing of a frame is an instanced quad that they draw pixel for
// pixel as the processor would. The fragment shader addresses texels with
// integers by the blits' own nearest-pixel rule and drops the colour key; nothing is blended,
// dithered or converted, so every pixel gets the very bytes the processor would write. Text is
// composed here too: the glyphs' coverage (taken from the GUI layer's own drawing) mixes the pen
// with a copy of the pixels beneath by the GUI layer's integer arithmetic.
//
// Needs a current context; everything GL-side is made in it and must be released in it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "render/frame/rect.h"

namespace tess {

enum class TQuadMode : uint32_t {
  kFill = 0,   // value: the raw colour
  kCopy = 1,   // the picture's texels
  kKeyed = 2,  // value: the raw key, whose texels are dropped
  kText = 3,   // value: the raw pen; the picture holds the pixels beneath, unit 1 the coverage
};

// One quad as the vertex shader reads it: the rectangles as a recorded drawing has them (left,
// top, right, bottom), so that most of a quad is copied from the recording whole.
struct TQuad {
  TRect bounds;  // the pixels drawn
  TRect dest;    // the blit's destination
  TRect src;     // the blit's source, in the texture
  uint32_t value;
  TQuadMode mode;
};

class TGlProgram {
 public:
  // Compiles and links; a failure leaves Error() set.
  TGlProgram();
  ~TGlProgram();
  TGlProgram(const TGlProgram&) = delete;
  TGlProgram& operator=(const TGlProgram&) = delete;

  const std::string& Error() const { return error_; }

  // Makes the program current for a frame buffer of that size.
  void Begin(int32_t width, int32_t height, bool misroundText);
  void End();
  // Draws the quads reading `texture` on unit 0 (and, for text, `coverage` on unit 1). False
  // when the device has no storage for them (out of memory, lost).
  bool Draw(std::span<const TQuad> quads, uint32_t texture, uint32_t coverage = 0);
  // The same, with the quads written straight into the device's storage (tens of thousands a
  // frame, each written once): Map gives room for `room` quads, or null when the device has no
  // storage for them; DrawMapped draws the first `count` written there. Nothing else may draw in
  // between; End gives up storage still mapped.
  TQuad* Map(size_t room);
  void DrawMapped(size_t count, uint32_t texture, uint32_t coverage = 0);

  size_t DeviceBytes() const { return capacity_ * sizeof(TQuad); }
  int DrawCalls() const { return drawCalls_; }

 private:
  struct Program {
    uint32_t id = 0;
    int viewport = -1, rounding = -1;
  };
  std::string error_;
  Program pictures_, text_;
  uint32_t vertexArray_ = 0, instanceBuffer_ = 0;
  // What the programs' uniforms hold (they keep their values from frame to frame).
  int32_t uniformWidth_ = 0, uniformHeight_ = 0;
  uint32_t uniformRounding_ = 0;
  size_t capacity_ = 0;
  bool mapped_ = false;
  int drawCalls_ = 0;
};

// Nearest texels, and the swizzle that reads a picture's bytes (blue, green, red, 0xFF as they
// lie in memory) as red, green, blue.
void UseNearestTexels(bool swizzle);

}  // namespace tess
