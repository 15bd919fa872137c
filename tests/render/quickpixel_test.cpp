/*
 * Checks TQuickPixel, which reads and writes an image's pixels as colour integers with red in the
 * low byte. The tests use a hand-built 2 x 2 BMP stored in both row orders, images of several
 * depths, writes whose top byte is dropped, and an empty image. The first test also expects the
 * wrapped bitmap to be in 24-bit BGR format once a TQuickPixel has been made on it.
 */
#include "render/dx/quickpixel.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace tess {
namespace {

// A 2 x 2 24-bit BMP file, top-left red, top-right green, bottom-left blue, bottom-right white,
// stored bottom-up (positive height) or top-down (negative height).
QByteArray TwoByTwoBmp(bool topDown) {
  QByteArray bmp;
  // Appends little-endian, low byte first, as BMP header fields are stored; u32 builds on it, so
  // negative heights come out as two's complement.
  auto u16 = [&](int v) { bmp.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
  auto u32 = [&](int v) {
    u16(v & 0xFFFF);
    u16((v >> 16) & 0xFFFF);
  };
  const int rowBytes = 8;  // 2 pixels * 3 bytes, padded to 4
  bmp.append("BM");
  // File size: 54 header bytes plus two padded rows of 8, which is 70.
  u32(54 + 2 * rowBytes);
  u32(0);
  u32(54);
  u32(40);
  u32(2);
  // A negative height marks top-down row order in the BMP format.
  u32(topDown ? -2 : 2);
  u16(1);
  u16(24);
  u32(0);
  u32(2 * rowBytes);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  const char top[] = {0, 0, char(255), 0, char(255), 0, 0, 0};  // red, green (BGR)
  const char bottom[] = {char(255), 0, 0, char(255), char(255), char(255), 0, 0};  // blue, white
  // File order differs with topDown, but the picture read back must be the same either way.
  if (topDown) {
    bmp.append(top, 8).append(bottom, 8);
  } else {
    bmp.append(bottom, 8).append(top, 8);
  }
  return bmp;
}

TEST(TQuickPixel, ReadsTheTopRowFirstWhateverTheFileOrder) {
  for (bool topDown : {false, true}) {
    QImage bitmap;
    ASSERT_TRUE(bitmap.loadFromData(TwoByTwoBmp(topDown), "BMP")) << topDown;
    TQuickPixel pixels(bitmap);
    EXPECT_EQ(bitmap.format(), QImage::Format_BGR888);
    // Red reads as 255, green as 65280 (0xFF00) and blue as 16711680 (0xFF0000), so the colour
    // integer keeps red lowest and blue highest.
    EXPECT_EQ(pixels.ReadPixel(0, 0), 255) << "red, top-down " << topDown;
    EXPECT_EQ(pixels.ReadPixel(1, 0), 65280);
    EXPECT_EQ(pixels.ReadPixel(0, 1), 16711680);
    EXPECT_EQ(pixels.ReadPixel(1, 1), 0xFFFFFF);
  }
}

TEST(TQuickPixel, ConvertsOtherDepthsToTwentyFourBits) {
  for (auto format : {QImage::Format_RGB32, QImage::Format_RGB16, QImage::Format_Indexed8,
                      QImage::Format_ARGB32}) {
    QImage bitmap(3, 2, QImage::Format_RGB32);
    bitmap.fill(qRgb(0, 0, 0));
    bitmap.setPixel(2, 1, qRgb(0, 255, 0));  // exact in every depth
    bitmap = bitmap.convertToFormat(format);
    TQuickPixel pixels(bitmap);
    // Pure green of 255 lands in the second byte: 255 * 256.
    EXPECT_EQ(pixels.ReadPixel(2, 1), 255 * 256) << format;
    EXPECT_EQ(pixels.ReadPixel(0, 0), 0) << format;
  }
}

TEST(TQuickPixel, WritesOnlyTheLowThreeBytesAndReadsBackUnchanged) {
  QImage bitmap(4, 4, QImage::Format_BGR888);
  bitmap.fill(Qt::black);
  TQuickPixel pixels(bitmap);
  // The top byte 0x7F is discarded. 0x56 is the red channel, which the raw QImage pixel shows as
  // its high colour byte.
  pixels.WritePixel(3, 2, 0x7F123456);
  EXPECT_EQ(pixels.ReadPixel(3, 2), 0x123456);
  EXPECT_EQ(bitmap.pixel(3, 2) & 0xFFFFFF, 0x563412u);  // red 0x56, green 0x34, blue 0x12
  // Whatever was read must survive being written back unchanged.
  const ColourInt before = pixels.ReadPixel(1, 1);
  pixels.WritePixel(1, 1, before);
  EXPECT_EQ(pixels.ReadPixel(1, 1), before);
}

TEST(TQuickPixel, ABitmapOfHeightZeroHasNoRows) {
  QImage empty;
  TQuickPixel pixels(empty);
  // A default QImage has no rows at all, and the count must still be 0 rather than fail.
  EXPECT_EQ(pixels.RowCount(), 0);
}

}  // namespace
}  // namespace tess
