/*
 * Tests TDirectDrawSurface. Stretched blits are checked for their scaling maps, for clipping
 * against an unclipped reference, and for empty or invalid rectangles, including what a deferred
 * surface hands its executor. Other tests cover exact colour-key matching, raw fills at each
 * vector-instruction level, conversion of colour integers to device values, bounded and
 * lock-guarded pixel access, creation failures under injected faults, and canvas text with a clear
 * brush. The fixture owns one TDirectDraw and two surfaces on it, a source and a destination, and
 * each test sizes them itself.
 */
#include "render/dx/surface.h"

#include <gtest/gtest.h>

#include <random>

#include "render/cpu/pixelcopy.h"
#include "render/dx/errors.h"
#include "render/frame/faults.h"
#include "render/frame/frameexecutor.h"

namespace tess {
namespace {

// Shared by all surface tests; each test must call SetSize before drawing, because the surfaces
// start without pixels.
class SurfaceTest : public ::testing::Test {
 protected:
  // A source whose every pixel is distinct: raw value (x + 1) * 0x100 + (y + 1).
  TDirectDrawSurface& MakeNumberedSource(int w, int h) {
    // Each raw value encodes its coordinates, so a destination pixel tells which source pixel it
    // shows: (2, 0) holds 3 * 0x100 + 1 = 0x301.
    source_.SetSize(w, h);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x)
        source_.WritePixel(x, y, (x + 1) * 0x100u + (y + 1));
    }
    return source_;
  }

  // Reads pixels from..to-1 of row y, so whole rows can be compared at once.
  std::vector<uint32_t> Row(TDirectDrawSurface& s, int y, int from, int to) {
    std::vector<uint32_t> row;
    for (int x = from; x < to; ++x)
      row.push_back(s.ReadPixel(x, y));
    return row;
  }

  TDirectDraw ddraw_;
  TDirectDrawSurface source_{ddraw_};
  TDirectDrawSurface dest_{ddraw_};
};

// Repeats the numbering formula, so expected values come without reading the source.
uint32_t Src(int x, int y) {
  return (x + 1) * 0x100u + (y + 1);
}

TEST_F(SurfaceTest, StretchedBlitsMapTheWholeSourceOntoTheWholeRectangle) {
  struct Case {
    int srcW;
    TRect dest;
    std::vector<int> columns;  // the source column each destination column shows
  };
  // The listed columns are the source pixel under each destination centre, floor((x + 0.5) * srcW
  // / destW). For 5 onto 3, the centres 0.83, 2.5 and 4.17 give 0, 2 and 4; for 4 onto 2, 1.0 and
  // 3.0 give 1 and 3.
  const Case cases[] = {
      {2, {0, 0, 4, 4}, {0, 0, 1, 1}},     // enlarge by 2
      {4, {0, 0, 2, 2}, {1, 3}},           // shrink by 2: the pixel under each centre
      {3, {0, 0, 5, 5}, {0, 0, 1, 2, 2}},  // odd enlargement
      {5, {0, 0, 3, 3}, {0, 2, 4}},        // odd shrink
      {20, {0, 0, 20, 20}, {}},            // one to one
  };
  for (const auto& c : cases) {
    MakeNumberedSource(c.srcW, c.srcW);
    dest_.SetSize(32, 32);
    dest_.FillDeviceColor(0);
    dest_.BlitStretched(c.dest, RectOfSize(c.srcW, c.srcW), &source_, false);
    for (int x = 0; x < c.dest.Width(); ++x) {
      // The blits are square, so destination row 0 shows the same source row as column 0 does:
      // columns[0], or row 0 for the one-to-one case.
      const int expectedColumn = c.columns.empty() ? x : c.columns[x];
      EXPECT_EQ(dest_.ReadPixel(x, 0), Src(expectedColumn, c.columns.empty() ? 0 : c.columns[0]))
          << "source width " << c.srcW << " column " << x;
    }
    // Right and Bottom are exclusive, so these are the first pixels outside the rectangle.
    EXPECT_EQ(dest_.ReadPixel(c.dest.Right, 0), 0u) << "nothing right of the rectangle";
    EXPECT_EQ(dest_.ReadPixel(0, c.dest.Bottom), 0u) << "nothing below the rectangle";
  }
}

TEST_F(SurfaceTest, ClippingNeverChangesTheMapping) {
  // Every clipped blit must show exactly the pixels an unclipped blit into a larger surface
  // shows: opaque and keyed, small (drawn from the picture kept stretched, run by run) and large.
  MakeNumberedSource(20, 20);
  constexpr uint32_t kKey = 0x00FF00;
  for (int y = 0; y < 20; ++y) {  // see-through holes and ragged row ends, as in a symbol
    for (int x = 0; x < 20; ++x) {
      // Keys the pixels where (7x + 3y) % 5 is 0, and cuts each row at a varying end: row 0 is
      // keyed past x = 14, row 3 past x = 11.
      if ((x * 7 + y * 3) % 5 == 0 || x > 14 - y % 4) source_.WritePixel(x, y, kKey);
    }
  }
  source_.SetSourceColorKey(kKey);
  TDirectDrawSurface reference(ddraw_);
  // The reference is shifted by this margin, so the compared 40 x 30 window lies in its middle.
  // Its left and top edges sit 100 pixels out, beyond the lowest rectangle origin of -60.
  constexpr int kMargin = 100;
  // A fixed seed gives the same 600 rectangles on every run, so a failure can be reproduced.
  std::mt19937 random(7);
  for (int i = 0; i < 600; ++i) {
    const bool keyed = i % 2 == 1;
    const int left = std::uniform_int_distribution<>(-60, 50)(random);
    const int top = std::uniform_int_distribution<>(-60, 50)(random);
    const int size = std::uniform_int_distribution<>(1, 90)(random);
    // Adding 0 to 2 rows stops the rectangle from always being square, so the two axes stretch by
    // different ratios.
    const TRect rect{left, top, left + size, top + size + (i % 3)};
    dest_.SetSize(40, 30);
    dest_.FillDeviceColor(0x111111);
    dest_.BlitStretched(rect, RectOfSize(20, 20), &source_, keyed);
    reference.SetSize(40 + 2 * kMargin, 30 + 2 * kMargin);
    reference.FillDeviceColor(0x111111);
    reference.BlitStretched(
        {rect.Left + kMargin, rect.Top + kMargin, rect.Right + kMargin, rect.Bottom + kMargin},
        RectOfSize(20, 20), &source_, keyed);
    // Only the destination's area is compared; the reference draws more because it is larger.
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 40; ++x) {
        ASSERT_EQ(dest_.ReadPixel(x, y), reference.ReadPixel(x + kMargin, y + kMargin))
            << (keyed ? "keyed" : "opaque") << " rect " << rect.Left << "," << rect.Top << " size "
            << size << " at " << x << "," << y;
      }
    }
  }
}

// Takes the frames of a deferred surface whole and keeps their drawings.
struct KeepingExecutor : IFrameExecutor {
  // Replaces anything kept from an earlier frame with this frame's records, and reports a default
  // result.
  TExecution Execute(const TFrameView& frame) override {
    kept.assign(frame.records.begin(), frame.records.end());
    return {};
  }
  std::vector<TDrawRecord> kept;
};

TEST_F(SurfaceTest, EmptyOrOutsideRectanglesDrawNothing) {
  MakeNumberedSource(4, 4);
  dest_.SetSize(10, 10);
  // Zero width, zero height, inverted, wholly above-left, starting at the right edge (x = 10 is
  // past a 10-wide surface), and starting at the bottom edge.
  const TRect rects[] = {{3, 3, 3, 8},       {3, 3, 8, 3},    {5, 5, 2, 9},
                         {-20, -20, -1, -1}, {10, 0, 20, 10}, {0, 10, 10, 20}};
  // Drawn here, and recorded for an executor (the device's path), which must get none of them.
  KeepingExecutor device;
  // Deferred with an executor, this surface queues blits until CommitFrame hands them over.
  TDirectDrawSurface recorded(ddraw_);
  recorded.SetSize(10, 10);
  recorded.SetDeferred(true);
  recorded.SetExecutor(&device);
  for (const auto& r : rects) {
    dest_.FillDeviceColor(0x222222);
    dest_.BlitStretched(r, RectOfSize(4, 4), &source_, false);
    recorded.BlitStretched(r, RectOfSize(4, 4), &source_, false);
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 10; ++x)
        ASSERT_EQ(dest_.ReadPixel(x, y), 0x222222u);
    }
  }
  // An empty source rectangle, a missing source and a source rectangle beyond the source.
  for (TDirectDrawSurface* surface : {&dest_, &recorded}) {
    // An empty source rectangle, a null source, then a 5 x 5 source rectangle on a 4 x 4 source.
    // LastResult reports the last of the three calls.
    surface->BlitStretched({0, 0, 5, 5}, {2, 2, 2, 4}, &source_, false);
    surface->BlitStretched({0, 0, 5, 5}, RectOfSize(4, 4), nullptr, false);
    surface->BlitStretched({0, 0, 5, 5}, RectOfSize(5, 5), &source_, false);
    EXPECT_EQ(surface->LastResult(), kResultInvalidRect);
  }
  EXPECT_EQ(dest_.ReadPixel(0, 0), 0x222222u);
  // Only a blit that shows goes to the executor, limited to the surface.
  recorded.BlitStretched({6, -2, 14, 6}, RectOfSize(4, 4), &source_, false);
  EXPECT_EQ(recorded.LastResult(), kResultOk);
  recorded.CommitFrame();
  // Exactly one record: none of the empty, outside or invalid blits queued anything.
  ASSERT_EQ(device.kept.size(), 1u);
  // The bounds are clipped to the surface, while dest keeps the full rectangle, so the stretching
  // ratio is preserved.
  EXPECT_EQ(device.kept[0].bounds, (TRect{6, 0, 10, 6}));
  EXPECT_EQ(device.kept[0].dest, (TRect{6, -2, 14, 6}));
}

TEST_F(SurfaceTest, TheColourKeyMatchesExactlyOneRawValue) {
  source_.SetSize(4, 1);
  // 0x040204; its neighbours below differ from it by one in a single channel.
  const uint32_t key = 0x040204;
  source_.WritePixel(0, 0, key);
  source_.WritePixel(1, 0, 0x040205);
  source_.WritePixel(2, 0, 0x030204);
  source_.WritePixel(3, 0, 0x000000);
  source_.SetSourceColorKey(key);
  dest_.SetSize(4, 1);
  dest_.FillDeviceColor(0x777777);
  dest_.BlitStretched(RectOfSize(4, 1), RectOfSize(4, 1), &source_, true);
  // Only the exact key stays transparent; black (0) is drawn because it is not the key.
  EXPECT_EQ(Row(dest_, 0, 0, 4), (std::vector<uint32_t>{0x777777, 0x040205, 0x030204, 0}));
  dest_.FillDeviceColor(0x777777);
  dest_.BlitStretched(RectOfSize(4, 1), RectOfSize(4, 1), &source_, false);
  // An unkeyed blit copies even the key value itself.
  EXPECT_EQ(dest_.ReadPixel(0, 0), key);
}

TEST_F(SurfaceTest, FillsWriteRawValuesUnconverted) {
  dest_.SetSize(3, 2);
  EXPECT_TRUE(dest_.FillDeviceColor(0x808080));
  EXPECT_EQ(dest_.ReadPixel(2, 1), 0x808080u);
  EXPECT_TRUE(dest_.FillDeviceColor(0x123456));
  EXPECT_EQ(dest_.ReadPixel(0, 0), 0x123456u);
  EXPECT_TRUE(dest_.FillDeviceColor(0xFF654321));  // beyond 24 bits: only the pixel bits count
  EXPECT_EQ(dest_.ReadPixel(1, 1), 0x654321u);
  // A surface that was never sized has no pixels to fill, and the fill reports false.
  TDirectDrawSurface none(ddraw_);
  EXPECT_FALSE(none.FillDeviceColor(0));
}

TEST_F(SurfaceTest, EveryLevelOfVectorInstructionsFillsExactlyTheRectangle) {
  // The detected level is restored after the loop, so later code does not run at a forced level.
  const TVectorLevel best = VectorLevel();
  for (const TVectorLevel level : {TVectorLevel::kScalar, TVectorLevel::kSse2, best}) {
    ForceVectorLevel(level);
    for (int width = 1; width <= 19; ++width) {  // shorter than, equal to and between vectors
      dest_.SetSize(24, 3);
      dest_.FillDeviceColor(0x111111);
      dest_.FillRect({2, 1, 2 + width, 2}, 0xABCDEF);
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 24; ++x) {
          // Row 1 from x = 2, for width pixels, exactly; nothing before, after or on other rows
          // may change.
          const bool inside = y == 1 && x >= 2 && x < 2 + width;
          ASSERT_EQ(dest_.ReadPixel(x, y), inside ? 0xABCDEFu : 0x111111u)
              << VectorLevelName(level) << " width " << width << " at " << x << "," << y;
        }
      }
    }
  }
  ForceVectorLevel(best);
}

TEST_F(SurfaceTest, DeviceColorOfConvertsColourIntegersAndRestoresThePixel) {
  dest_.SetSize(2, 2);
  dest_.WritePixel(0, 0, 0xABCDEF);
  // Colour integers keep red low, device values keep red high: MakeColour(4, 2, 4) and 262660 (4 +
  // 2 * 256 + 4 * 65536) both give 0x040204.
  EXPECT_EQ(dest_.DeviceColorOf(MakeColour(4, 2, 4)), 0x040204u);
  EXPECT_EQ(dest_.DeviceColorOf(MakeColour(255, 0, 0)), 0xFF0000u);
  EXPECT_EQ(dest_.DeviceColorOf(262660), 0x040204u);
  EXPECT_EQ(dest_.DeviceColorOf(0), 0u);
  // The conversion must leave the pixel at (0, 0) as it was written.
  EXPECT_EQ(dest_.ReadPixel(0, 0), 0xABCDEFu);
  TDirectDrawSurface none(ddraw_);
  // With no pixels there is nothing to convert against, and 0 comes back.
  EXPECT_EQ(none.DeviceColorOf(MakeColour(1, 2, 3)), 0u);
}

TEST_F(SurfaceTest, RawPixelAccessIsBoundedAndRefusedWhileLocked) {
  dest_.SetSize(3, 3);
  // Writes outside the 3 x 3 bounds are ignored, and reads outside them give 0.
  dest_.WritePixel(-1, 0, 1);
  dest_.WritePixel(3, 0, 1);
  EXPECT_EQ(dest_.ReadPixel(3, 3), 0u);
  EXPECT_EQ(dest_.ReadPixel(-1, -1), 0u);
  dest_.WritePixel(2, 2, 0x010203);
  ASSERT_TRUE(dest_.Lock());
  // While locked, reads give 0 and writes are dropped; the pixel read after Unlock shows the write
  // at 2, 2 never happened.
  EXPECT_EQ(dest_.ReadPixel(2, 2), 0u);
  dest_.WritePixel(2, 2, 0);
  dest_.Unlock();
  EXPECT_EQ(dest_.ReadPixel(2, 2), 0x010203u);
}

TEST_F(SurfaceTest, SizesAndFailuresOfSurfaceCreation) {
  // A zero dimension leaves the surface without an interface and without width.
  dest_.SetSize(0, 5);
  EXPECT_FALSE(dest_.HasInterface());
  EXPECT_EQ(dest_.Width(), 0);
  // A blit into a surface without an interface raises; a canvas on it too.
  MakeNumberedSource(2, 2);
  EXPECT_THROW(dest_.BlitStretched({0, 0, 1, 1}, RectOfSize(2, 2), &source_, false),
               EDirectDrawSurfaceError);
  EXPECT_THROW(dest_.Canvas().TextOut(0, 0, "x"), EDirectDrawSurfaceError);

  // Video memory refused: system memory is tried; refused too: the error.
  TFaultScope faults({[](int32_t, int32_t, bool systemMemory) { return !systemMemory; }});
  dest_.SetSize(4, 4);
  EXPECT_TRUE(dest_.HasInterface());
  EXPECT_TRUE(dest_.SystemMemory);
  // Now every request is refused, so resizing must throw.
  InjectedFaults().refusePixels = [](int32_t, int32_t, bool) { return true; };
  try {
    dest_.SetSize(4, 4);
    ADD_FAILURE() << "expected an error";
  } catch (const EDirectDrawSurfaceError& error) {
    EXPECT_STREQ(error.what(), "Surface cannot be made");
  }
}

TEST_F(SurfaceTest, CanvasTextIsTransparentWithAClearBrush) {
  dest_.SetSize(200, 30);
  dest_.FillDeviceColor(0x404040);
  auto& canvas = dest_.Canvas();
  canvas.BrushStyle = TBrushStyle::bsClear;
  canvas.Font.Color = MakeColour(0, 200, 0);
  canvas.Font.Bold = true;
  canvas.SetFontSize(8);
  // 8 points * 96 / 72 = 10.67, rounded to 11.
  EXPECT_EQ(canvas.Font.Height, -11);  // 8 points at 96 dots per inch
  const int width = canvas.TextWidth("Tessarine");
  EXPECT_GT(width, 20);
  canvas.TextOut(5, 5, "Tessarine");
  canvas.Release();
  int inked = 0;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 200; ++x) {
      const uint32_t p = dest_.ReadPixel(x, y);
      if (p == 0x404040) continue;  // the background shows through: no box behind the text
      ++inked;
      const uint32_t r = p >> 16, g = (p >> 8) & 0xFF, b = p & 0xFF;
      EXPECT_TRUE(r <= 0x40 && b <= 0x40 && g >= 0x40) << std::hex << p;  // green over grey
      // Ink may extend up to 2 pixels past the measured text width, but not left of the start at x
      // = 5.
      EXPECT_TRUE(x >= 5 && x < 5 + width + 2) << x;
    }
  }
  // Some text must actually have been drawn, so the checks above are not vacuous.
  EXPECT_GT(inked, 20);
}

}  // namespace
}  // namespace tess
