#include "render/gl/gltext.h"

#include <GLES3/gl3.h>

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

#include "render/frame/textpaint.h"
#include "render/gl/glprogram.h"

namespace tess {

namespace {

// Coverage unused for this many frames is given back; a saver draws one text a frame.
constexpr uint64_t kCoverageIdleFrames = 120;
constexpr size_t kCoverageKept = 8;

TQuad QuadOver(const TRect& bounds, TQuadMode mode, uint32_t value) {
  return {bounds, bounds, RectOfSize(bounds.Width(), bounds.Height()), value, mode};
}

void Upload(const QImage& image) {
  glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(image.bytesPerLine() / 4));
  glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width(), image.height(), GL_RGBA, GL_UNSIGNED_BYTE,
                  image.constBits());
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

}  // namespace

TGlText::~TGlText() {
  for (const Coverage& coverage : coverage_) {
    if (coverage.texture != 0) glDeleteTextures(1, &coverage.texture);
  }
  for (const Scratch* scratch : {&beneath_, &patch_}) {
    if (scratch->texture != 0) glDeleteTextures(1, &scratch->texture);
  }
}

bool TGlText::Draw(const TFrameView& frame, size_t index, bool firstText, TGlProgram& program) {
  const TDrawRecord& record = frame.records[index];
  if (path_ == TTextPath::kShader) {
    const Coverage& coverage = CoverageOf(frame.texts[record.value], record.bounds);
    // (Glyphs piled more than four deep are left to the GUI layer.)
    if (coverage.layered) return DrawInShader(frame, record, coverage, program);
  }
  return DrawReadBack(frame, index, firstText, program);
}

void TGlText::EndFrame() {
  ++frame_;
  std::erase_if(coverage_, [&](const Coverage& coverage) {
    const bool idle = frame_ - coverage.lastUsed > kCoverageIdleFrames;
    if (idle && coverage.texture != 0) glDeleteTextures(1, &coverage.texture);
    return idle;
  });
}

void TGlText::Ensure(Scratch& scratch, int32_t width, int32_t height, bool swizzle) {
  if (scratch.texture == 0) glGenTextures(1, &scratch.texture);
  glBindTexture(GL_TEXTURE_2D, scratch.texture);
  if (scratch.width >= width && scratch.height >= height) return;
  scratch.width = std::max(scratch.width, width);
  scratch.height = std::max(scratch.height, height);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, scratch.width, scratch.height, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  UseNearestTexels(swizzle);
}

// ---- In the shader ----------------------------------------------------------------------------

// Each glyph's coverage apart, as the GUI layer mixes it: white over black leaves in each channel
// exactly the coverage the glyph is mixed with. The GUI layer mixes glyph after glyph, so where
// glyphs overlap (italics, kerning) the pixel is mixed once for each, in their order: each pixel
// keeps up to four coverages, in drawing order, one a channel.
bool TGlText::MakeCoverage(const TTextOp& text, const TRect& bounds, std::vector<uint8_t>& layers) {
  const int32_t width = bounds.Width(), height = bounds.Height();
  layers.assign(static_cast<size_t>(width) * height * 4, 0);
  std::vector<uint8_t> depth(static_cast<size_t>(width) * height, 0);
  QTextLayout layout(text.text, text.font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QImage glyph(width, height, QImage::Format_RGB32);
  for (const QGlyphRun& run : layout.glyphRuns()) {
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < indexes.size(); ++i) {
      QGlyphRun one = run;
      one.setGlyphIndexes({indexes[i]});
      one.setPositions({positions[i]});
      glyph.fill(Qt::black);
      {
        QPainter painter(&glyph);
        painter.translate(-bounds.Left, -bounds.Top);
        painter.setPen(Qt::white);
        painter.drawGlyphRun(QPointF(text.x, text.y), one);
      }
      for (int32_t y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(glyph.constScanLine(y));
        for (int32_t x = 0; x < width; ++x) {
          const int coverage = qGreen(line[x]);
          if (coverage == 0) continue;
          const size_t pixel = static_cast<size_t>(y) * width + x;
          if (depth[pixel] == 4) return false;
          layers[pixel * 4 + depth[pixel]++] = static_cast<uint8_t>(coverage);
        }
      }
    }
  }
  return true;
}

const TGlText::Coverage& TGlText::CoverageOf(const TTextOp& text, const TRect& bounds) {
  // Only the glyphs and their place decide the coverage, not the colours.
  const auto same = [&](const Coverage& c) {
    return c.bounds == bounds && c.text.x == text.x && c.text.y == text.y &&
           c.text.text == text.text && c.text.font == text.font;
  };
  auto found = std::find_if(coverage_.begin(), coverage_.end(), same);
  if (found == coverage_.end()) {
    if (coverage_.size() == kCoverageKept) {
      if (coverage_.front().texture != 0) glDeleteTextures(1, &coverage_.front().texture);
      coverage_.erase(coverage_.begin());
    }
    Coverage& made = coverage_.emplace_back();
    made.text = text;
    made.bounds = bounds;
    made.cell = TextCell(text);
    std::vector<uint8_t> layers;
    made.layered = MakeCoverage(text, bounds, layers);
    if (made.layered) {
      glGenTextures(1, &made.texture);
      glBindTexture(GL_TEXTURE_2D, made.texture);
      glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, bounds.Width(), bounds.Height());
      UseNearestTexels(false);
      glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, bounds.Width(), bounds.Height(), GL_RGBA,
                      GL_UNSIGNED_BYTE, layers.data());
    }
    found = std::prev(coverage_.end());
  }
  found->lastUsed = frame_;
  return *found;
}

bool TGlText::DrawInShader(const TFrameView& frame, const TDrawRecord& record,
                           const Coverage& coverage, TGlProgram& program) {
  const TTextOp& text = frame.texts[record.value];
  const TRect& bounds = record.bounds;
  if (text.opaque) {
    const TRect cell = coverage.cell.Intersected(bounds);
    const TQuad fill = QuadOver(cell, TQuadMode::kFill, RawPixelOf(text.brush));
    if (!cell.Empty() && !program.Draw({&fill, 1}, 0)) return false;
  }
  // A copy made on the device: nothing waits for the frame so far.
  Ensure(beneath_, bounds.Width(), bounds.Height(), false);
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, bounds.Left, bounds.Top, bounds.Width(),
                      bounds.Height());
  const TQuad quad = QuadOver(bounds, TQuadMode::kText, RawPixelOf(text.colour));
  return program.Draw({&quad, 1}, beneath_.texture, coverage.texture);
}

// ---- Read back --------------------------------------------------------------------------------

void TGlText::ReadBackAndDraw(const TTextOp& text, const TRect& bounds) {
  const int w = bounds.Width(), h = bounds.Height();
  QImage patch(w, h, QImage::Format_RGBX8888);  // the frame buffer's byte order
  glPixelStorei(GL_PACK_ROW_LENGTH, static_cast<GLint>(patch.bytesPerLine() / 4));
  glReadPixels(bounds.Left, bounds.Top, w, h, GL_RGBA, GL_UNSIGNED_BYTE, patch.bits());
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  patch.convertTo(QImage::Format_RGB32);  // what the processor's text is drawn into
  {
    QPainter painter(&patch);
    painter.translate(-bounds.Left, -bounds.Top);
    painter.setClipRect(QRect(bounds.Left, bounds.Top, w, h));
    PaintTextOp(painter, text);
  }
  Ensure(patch_, w, h, true);  // a picture's bytes, as the pictures' textures hold them
  Upload(patch);
}

// Whether a drawing can change a pixel of `area`: a symbol's see-through corners over the credit
// line leave it as it was.
bool TGlText::Reaches(const TDrawRecord& record, const TPictureTable& pictures, const TRect& area) {
  return record.bounds.Intersects(area) && InkBox(record, pictures).Intersects(area);
}

// The text's pixels are a function of the text and of the drawings that reach its area, in
// order, once one of them paints all of it: when these are the last frame's, so are the pixels.
// (Over pixels left from the last frame, text would be drawn over its own smoothing.)
bool TGlText::DrawReadBack(const TFrameView& frame, size_t index, bool firstText,
                           TGlProgram& program) {
  const TDrawRecord& record = frame.records[index];
  const TTextOp& text = frame.texts[record.value];
  under_.clear();
  if (firstText) {
    for (size_t i = 0; i < index; ++i) {
      const TDrawRecord& under = frame.records[i];
      if (Reaches(under, frame.pictures, record.bounds))
        under_.push_back({under, PictureVersionOf(under, frame.pictures)});
    }
  }
  const auto covers = [&](const Beneath& under) { return Covers(under.record, record.bounds); };
  const auto same = [](const Beneath& a, const Beneath& b) {
    return SameDrawing(a.record, a.version, b.record, b.version);
  };
  const bool unchanged =
      firstText && kept_.valid && kept_.bounds == record.bounds && kept_.frame == frame.surface &&
      kept_.text == text && std::any_of(under_.begin(), under_.end(), covers) &&
      std::equal(under_.begin(), under_.end(), kept_.beneath.begin(), kept_.beneath.end(), same);
  if (!unchanged) {
    ReadBackAndDraw(text, record.bounds);
    kept_.valid = firstText;  // a later text leaves the first one's pixels no longer kept
    if (firstText) {
      kept_.frame = frame.surface;
      kept_.bounds = record.bounds;
      kept_.text = text;
      kept_.beneath.swap(under_);
    }
  }
  const TQuad quad = QuadOver(record.bounds, TQuadMode::kCopy, 0);
  return program.Draw({&quad, 1}, patch_.texture);
}

size_t TGlText::DeviceBytes() const {
  size_t bytes = 0;
  for (const Scratch* scratch : {&beneath_, &patch_}) {
    bytes += static_cast<size_t>(scratch->width) * static_cast<size_t>(scratch->height) * 4;
  }
  for (const Coverage& coverage : coverage_) {
    bytes += static_cast<size_t>(coverage.bounds.Width()) *
             static_cast<size_t>(coverage.bounds.Height()) * 4;
  }
  return bytes;
}

}  // namespace tess
