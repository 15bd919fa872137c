// The processor's backend against its promise: after each frame the pixels are those of the whole
// frame drawn afresh, and what it says changed is what changed since the last frame.
#include "render/cpu/processorbackend.h"

#include <gtest/gtest.h>

#include <QFont>
#include <functional>
#include <vector>

namespace tess {
namespace {

constexpr int kWidth = 96, kHeight = 80;

// Two pictures of the table: a keyed symbol (a 6 x 6 square of ink on its key, in an 8 x 8
// picture) and an opaque picture.
struct Pictures {
  std::vector<uint32_t> symbol = std::vector<uint32_t>(8 * 8, 0xFF000000);
  std::vector<uint32_t> opaque = std::vector<uint32_t>(4 * 4, 0xFF3060A0);
  TPictureTable table;
  TPictureId symbolId = table.Add(), opaqueId = table.Add();

  Pictures() {
    for (int y = 1; y < 7; ++y) {
      for (int x = 1; x < 7; ++x)
        symbol[static_cast<size_t>(y * 8 + x)] = 0xFF00C000 | static_cast<uint32_t>(x * 16 + y);
    }
    Publish();
  }
  // The pictures' entries as a surface keeps them, each change a new version.
  void Publish() {
    table[symbolId] = {symbol.data(), 8, 8, 8, 0, NextPictureVersion(), {1, 1, 7, 7}};
    table[opaqueId] = {opaque.data(), 4, 4, 4, 0, NextPictureVersion(), {0, 0, 4, 4}};
  }
};

// A frame: the background, the opaque picture stretched, a symbol and a text; a case changes it.
TDrawList Frame(const Pictures& p, const std::function<void(TDrawList&)>& change = {}) {
  TDrawList frame;
  frame.surface = RectOfSize(kWidth, kHeight);
  // (Room made first, as a surface makes it: GCC 14 otherwise warns about the growth from none.)
  frame.records.reserve(8);
  frame.Fill(frame.surface, 0x202020);
  frame.Blit({60, 4, 92, 36}, {60, 4, 92, 36}, RectOfSize(4, 4), p.opaqueId, false);
  frame.Blit({10, 10, 26, 26}, {10, 10, 26, 26}, RectOfSize(8, 8), p.symbolId, true);
  QFont font;
  font.setPixelSize(10);
  frame.Text({4, 56, 90, 76}, {4, 58, "Tessarine", font, 0x00C0FF, false, 0});
  if (change) change(frame);
  return frame;
}

QImage Target() {
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  image.fill(Qt::black);
  return image;
}

QRect Union(TPresentParts parts) {
  QRect all;
  for (const QRect& part : parts)
    all |= part;
  return all;
}

TEST(ProcessorBackend, RedrawsExactlyWhatChangedAndGivesTheWholeFramesPixels) {
  const struct {
    const char* name;
    std::function<void(TDrawList&)> change;
    std::function<void(Pictures&)> repaint;  // the pictures drawn into between the frames
    QRect changed;                           // empty: nothing
  } cases[] = {
      {"nothing", {}, {}, {}},
      {"a picture at a new version",
       {},
       [](Pictures& p) {
         p.symbol[9] = 0xFF0000FF;
         p.Publish();
       },
       // Both pictures were published anew: the opaque one's blit counts too.
       QRect(QPoint(12, 4), QPoint(91, 35))},
      {"a symbol one pixel to the right",
       [](TDrawList& f) {
         f.records[2].dest = f.records[2].bounds = {11, 10, 27, 26};
       },
       {},
       QRect(QPoint(12, 12), QPoint(24, 23))},
      {"a fill of another colour",
       [](TDrawList& f) { f.records[0].value = 0x303030; },
       {},
       QRect(0, 0, kWidth, kHeight)},
      {"another text",
       [](TDrawList& f) { f.texts[0].text = "Tessarinf"; },
       {},
       QRect(QPoint(4, 56), QPoint(89, 75))},
      {"a symbol more",
       [](TDrawList& f) {
         f.Blit({40, 40, 48, 48}, {40, 40, 48, 48}, RectOfSize(8, 8), 0, true);
       },
       {},
       QRect(QPoint(41, 41), QPoint(46, 46))},
  };
  for (const auto& c : cases) {
    Pictures pictures;
    TProcessorBackend backend;
    QImage pixels = Target();
    TDrawList first = Frame(pictures);
    const QRect all = Union(backend.Compose(first, pictures.table, pixels));
    EXPECT_EQ(all, QRect(0, 0, kWidth, kHeight)) << c.name << ": the first frame is drawn whole";
    if (c.repaint) c.repaint(pictures);
    TDrawList second = Frame(pictures, c.change);
    TDrawList again = second;
    EXPECT_EQ(Union(backend.Compose(second, pictures.table, pixels)), c.changed) << c.name;
    EXPECT_TRUE(second.Empty()) << c.name << ": the backend takes the frame";
    TProcessorBackend afresh;
    QImage whole = Target();
    afresh.Compose(again, pictures.table, whole);
    EXPECT_EQ(pixels, whole) << c.name;
  }
}

}  // namespace
}  // namespace tess
