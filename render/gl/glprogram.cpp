#include "render/gl/glprogram.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace tess {

namespace {

// Four corners of the drawing's bounds as a strip; positions map surface pixels to device
// coordinates without flipping, so row y of the surface is row y of the frame buffer.
constexpr const char* kVertexShader = R"(#version 300 es
precision highp float;
precision highp int;
layout(location = 0) in ivec4 bounds;
layout(location = 1) in ivec4 dest;
layout(location = 2) in ivec4 src;
layout(location = 3) in uvec2 valueMode;
uniform vec2 viewport;
flat out ivec4 vDest;
flat out ivec4 vSrc;
flat out uint vValue;
flat out uint vMode;
void main() {
  int corner = gl_VertexID;
  vec2 p = vec2(float((corner & 1) == 0 ? bounds.x : bounds.z),
                float((corner & 2) == 0 ? bounds.y : bounds.w));
  gl_Position = vec4(p / viewport * 2.0 - 1.0, 0.0, 1.0);
  vDest = ivec4(dest.xy, dest.zw - dest.xy);  // left, top, width, height
  vSrc = ivec4(src.xy, src.zw - src.xy);
  vValue = valueMode.x;
  vMode = valueMode.y;
}
)";

// The raw value 0x00RRGGBB is (r << 16) | (g << 8) | b of a texel.
constexpr const char* kFragmentHead = R"(#version 300 es
precision highp float;
precision highp int;
flat in ivec4 vDest;
flat in ivec4 vSrc;
flat in uint vValue;
flat in uint vMode;
out vec4 colour;
uvec3 Channels(uint raw) {
  return uvec3((raw >> 16) & 255u, (raw >> 8) & 255u, raw & 255u);
}
uvec3 Bytes(vec4 texel) {
  return uvec3(texel.rgb * 255.0 + 0.5);
}
// The source pixel under the centre of the destination pixel: floor((2d + 1) * s / 2D).
ivec2 Source() {
  uvec2 d = uvec2(ivec2(gl_FragCoord.xy) - vDest.xy);
  return ivec2(uvec2(vSrc.xy) + ((2u * d + 1u) * uvec2(vSrc.zw)) / (2u * uvec2(vDest.zw)));
}
)";

// Fills, copies and keyed copies.
constexpr const char* kPictureShader = R"(
uniform highp sampler2D picture;
void main() {
  if (vMode == 0u) {
    colour = vec4(vec3(Channels(vValue)), 255.0) / 255.0;
    return;
  }
  vec4 texel = texelFetch(picture, Source(), 0);
  if (vMode == 2u) {
    uvec3 b = Bytes(texel);
    if (((b.r << 16) | (b.g << 8) | b.b) == vValue) discard;
  }
  colour = texel;
}
)";

// Text, as the GUI layer's raster engine mixes a solid pen into an opaque image, glyph after
// glyph: the pen scaled by the glyph's coverage, plus the pixel so far scaled by what is left,
// each divided by 255 with its own rounding (a coverage of 0 leaves the pixel as it was). A
// program of its own: a rasteriser that runs every branch for every pixel pays for this one only
// where there is text.
constexpr const char* kTextShader = R"(
uniform highp sampler2D picture;
uniform highp sampler2D coverage;
uniform uint rounding;
uvec3 Div255(uvec3 t) {
  return (t + (t >> 8) + rounding) >> 8;
}
void main() {
  ivec2 s = Source();
  uvec4 layers = uvec4(texelFetch(coverage, s, 0) * 255.0 + 0.5);
  uvec3 pen = Channels(vValue);
  uvec3 mixed = Bytes(texelFetch(picture, s, 0));
  for (int i = 0; i < 4; ++i) mixed = Div255(pen * layers[i]) + Div255(mixed * (255u - layers[i]));
  colour = vec4(vec3(mixed), 255.0) / 255.0;
}
)";

std::string CompileLog(GLuint shader) {
  GLint length = 0;
  glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
  glGetShaderInfoLog(shader, length, nullptr, log.data());
  return log;
}

GLuint Compile(GLenum kind, std::initializer_list<const char*> parts, std::string& error) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, static_cast<GLsizei>(parts.size()), parts.begin(), nullptr);
  glCompileShader(shader);
  GLint ok = GL_FALSE;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok != GL_TRUE) {
    error = "shader: " + CompileLog(shader);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint Link(GLuint vertex, const char* fragmentText, std::string& error) {
  const GLuint fragment = Compile(GL_FRAGMENT_SHADER, {kFragmentHead, fragmentText}, error);
  if (fragment == 0) return 0;
  const GLuint program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  glDeleteShader(fragment);
  GLint linked = GL_FALSE;
  glGetProgramiv(program, GL_LINK_STATUS, &linked);
  if (linked != GL_TRUE) {
    error = "the program does not link";
    glDeleteProgram(program);
    return 0;
  }
  glUseProgram(program);
  glUniform1i(glGetUniformLocation(program, "picture"), 0);
  glUniform1i(glGetUniformLocation(program, "coverage"), 1);
  return program;
}

}  // namespace

void UseNearestTexels(bool swizzle) {
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  if (!swizzle) return;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_BLUE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_RED);
}

TGlProgram::TGlProgram() {
  const GLuint vertex = Compile(GL_VERTEX_SHADER, {kVertexShader}, error_);
  if (vertex == 0) return;
  pictures_.id = Link(vertex, kPictureShader, error_);
  if (pictures_.id != 0) text_.id = Link(vertex, kTextShader, error_);
  glDeleteShader(vertex);
  if (text_.id == 0) return;
  for (Program* program : {&pictures_, &text_}) {
    program->viewport = glGetUniformLocation(program->id, "viewport");
    program->rounding = glGetUniformLocation(program->id, "rounding");
  }

  glGenVertexArrays(1, &vertexArray_);
  glGenBuffers(1, &instanceBuffer_);
  glBindVertexArray(vertexArray_);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  const auto attribute = [](GLuint location, GLint size, GLenum type, size_t offset) {
    glEnableVertexAttribArray(location);
    glVertexAttribIPointer(location, size, type, sizeof(TQuad),
                           reinterpret_cast<const void*>(offset));
    glVertexAttribDivisor(location, 1);
  };
  attribute(0, 4, GL_INT, offsetof(TQuad, bounds));
  attribute(1, 4, GL_INT, offsetof(TQuad, dest));
  attribute(2, 4, GL_INT, offsetof(TQuad, src));
  // (Attribute 3 reads the value and the mode as one pair.)
  static_assert(offsetof(TQuad, mode) == offsetof(TQuad, value) + sizeof(uint32_t));
  static_assert(sizeof(TRect) == 4 * sizeof(GLint) && sizeof(TQuadMode) == sizeof(GLuint));
  attribute(3, 2, GL_UNSIGNED_INT, offsetof(TQuad, value));
  glBindVertexArray(0);
  if (glGetError() != GL_NO_ERROR) error_ = "the device refused the composer's program";
}

TGlProgram::~TGlProgram() {
  if (instanceBuffer_ != 0) glDeleteBuffers(1, &instanceBuffer_);
  if (vertexArray_ != 0) glDeleteVertexArrays(1, &vertexArray_);
  for (const Program* program : {&pictures_, &text_}) {
    if (program->id != 0) glDeleteProgram(program->id);
  }
}

void TGlProgram::Begin(int32_t width, int32_t height, bool misroundText) {
  // Set only when they change: every call costs the driver some checking, each frame.
  const uint32_t rounding = misroundText ? 0u : 0x80u;
  if (width != uniformWidth_ || height != uniformHeight_ || rounding != uniformRounding_) {
    glUseProgram(text_.id);
    glUniform2f(text_.viewport, static_cast<float>(width), static_cast<float>(height));
    glUniform1ui(text_.rounding, rounding);
    glUseProgram(pictures_.id);
    glUniform2f(pictures_.viewport, static_cast<float>(width), static_cast<float>(height));
    uniformWidth_ = width;
    uniformHeight_ = height;
    uniformRounding_ = rounding;
  } else {
    glUseProgram(pictures_.id);
  }
  glBindVertexArray(vertexArray_);
  glActiveTexture(GL_TEXTURE0);
  drawCalls_ = 0;
}

void TGlProgram::End() {
  if (mapped_) {  // a frame given up half way
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    glUnmapBuffer(GL_ARRAY_BUFFER);
    mapped_ = false;
  }
  glBindVertexArray(0);
}

TQuad* TGlProgram::Map(size_t room) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  if (room > capacity_) {
    capacity_ = std::max(room, capacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_ * sizeof(TQuad)), nullptr,
                 GL_STREAM_DRAW);
  }
  // The storage is given up and taken afresh (the device may still be reading the last batch),
  // without waiting for it.
  void* storage =
      glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(room * sizeof(TQuad)),
                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
  mapped_ = storage != nullptr;  // null: out of memory, or the device is gone
  return static_cast<TQuad*>(storage);
}

void TGlProgram::DrawMapped(size_t count, uint32_t texture, uint32_t coverage) {
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  glUnmapBuffer(GL_ARRAY_BUFFER);
  mapped_ = false;
  if (count == 0) return;
  if (coverage != 0) {
    glUseProgram(text_.id);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, coverage);
    glActiveTexture(GL_TEXTURE0);
  }
  glBindTexture(GL_TEXTURE_2D, texture);
  glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(count));
  if (coverage != 0) glUseProgram(pictures_.id);
  ++drawCalls_;
}

bool TGlProgram::Draw(std::span<const TQuad> quads, uint32_t texture, uint32_t coverage) {
  if (quads.empty()) return true;
  TQuad* storage = Map(quads.size());
  if (storage == nullptr) return false;
  std::copy(quads.begin(), quads.end(), storage);
  DrawMapped(quads.size(), texture, coverage);
  return true;
}

}  // namespace tess
