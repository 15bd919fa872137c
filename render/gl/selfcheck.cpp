/*
 * Draws the two check frames on the device and compares them pixel by pixel with the processor's.
 * The text frame runs first with the shader's text and, on any difference, switches the composer
 * to reading text back. The frame of every kind is then drawn with whichever path was kept, and it
 * alone decides whether the device passes.
 */
#include "render/gl/selfcheck.h"

#include <QImage>
#include <chrono>

#include "render/gl/glcomposer.h"

namespace tess {

namespace {

// Draws one frame on the device and says where it differs from the processor's, if it does.
std::string Compare(TGlComposer& composer, const TCheckFrame& check) {
  if (const TExecution drawn = composer.Execute(check.frame); !drawn.Drawn())
    return "could not be drawn: " + drawn.failure;
  const QImage device = composer.ReadBack();
  const QImage& processor = check.expected;
  if (device.size() != processor.size()) return "was drawn at another size";
  // Rows are read top to bottom, so the pixel named is the first that differs in reading order.
  for (int y = 0; y < device.height(); ++y) {
    for (int x = 0; x < device.width(); ++x) {
      if (device.pixel(x, y) != processor.pixel(x, y)) {
        return "differs from the processor's at " + std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  return {};
}

}  // namespace

TSelfCheck RunSelfCheck(TGlComposer& composer, const TSelfCheckFrames& frames) {
  const auto start = std::chrono::steady_clock::now();
  TSelfCheck result;
  composer.SetTextPath(TTextPath::kShader);
  if (const std::string text = Compare(composer, frames.text); !text.empty()) {
    composer.SetTextPath(TTextPath::kReadBack);
    result.textWhy = "the shader's text " + text;
  }
  result.textPath = composer.TextPath();
  const std::string every = Compare(composer, frames.everyKind);
  result.passed = every.empty();
  if (!result.passed) result.why = "the self-check frame " + every;
  // The time covers both frames and their read-backs.
  result.milliseconds =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  return result;
}

std::string DescribeTextPath(const TSelfCheck& check) {
  return check.textPath == TTextPath::kShader ? "text in the shader"
                                              : "text read back: " + check.textWhy;
}

}  // namespace tess
