#include "render/dx/checkframes.h"

namespace tess {

namespace {

constexpr int kWidth = 240, kHeight = 96;

// A picture with a see-through border and a few see-through holes, the key among its colours.
void DrawPicture(TDirectDrawSurface& picture, uint32_t key) {
  picture.SetSize(13, 9);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 13; ++x) {
      const bool hole = x == 0 || y == 0 || (x + y) % 5 == 0;
      picture.WritePixel(x, y,
                         hole ? key : (uint32_t(x * 19) << 16) | (uint32_t(y * 28) << 8) | 77);
    }
  }
  picture.SetSourceColorKey(key);
}

// A background picture: every channel runs through its whole range.
void DrawBackground(TDirectDrawSurface& picture) {
  picture.SetSize(64, 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 64; ++x)
      picture.WritePixel(x, y, (uint32_t(x * 4) << 16) | (uint32_t(y * 8) << 8) | ((x + y) * 3));
  }
}

// Every kind of drawing the saver records.
void RecordEveryKind(TDirectDrawSurface& back, const TDirectDrawSurface& picture) {
  back.FillDeviceColor(0x1E1E1E);
  back.FillRect({5, 3, 40, 30}, 0x00FF00);
  back.BlitStretched({-7, -5, 60, 41}, {1, 1, 12, 8}, &picture, false);  // opaque, clipped
  back.BlitStretched({50, 10, 101, 70}, {0, 0, 13, 9}, &picture, true);  // keyed, enlarged
  back.BlitStretched({20, 40, 27, 45}, {0, 0, 13, 9}, &picture, true);   // keyed, shrunk
  back.BlitStretched({-3, 50, 10, 70}, {2, 3, 11, 9}, &picture, true);   // left and bottom
  TDirectDrawSurfaceCanvas& canvas = back.Canvas();
  canvas.BrushStyle = TBrushStyle::bsClear;
  canvas.Font.Color = 0x00C0FF;
  canvas.SetFontSize(8);
  canvas.TextOut(30, 44, "Tessarine");
}

// Text over everything it meets in a saver: greys, the three colours, symbols and the background
// picture, in the pens of the three colour schemes, in the credit line's style and others.
void RecordTexts(TDirectDrawSurface& back, const TDirectDrawSurface& symbol,
                 const TDirectDrawSurface& background) {
  constexpr uint32_t kStripes[] = {0x000000, 0x1E1E1E, 0x808080, 0xC0C0C0, 0xFFFFFF,
                                   0xFF0000, 0x00FF00, 0x0000FF, 0x00C000};
  int32_t x = 0;
  for (const uint32_t stripe : kStripes) {
    back.FillRect({x, 0, x + 16, 96}, stripe);
    x += 16;
  }
  back.BlitStretched({x, 0, 240, 96}, background.Bounds(), &background, false);
  for (int32_t i = 0; i < 12; ++i)  // symbols, some under the text
    back.BlitStretched({i * 19, (i * 23) % 70, i * 19 + 26, (i * 23) % 70 + 18}, symbol.Bounds(),
                       &symbol, true);
  struct Line {
    ColourInt pen;
    int32_t points;
    bool bold, italic, opaque;
  };
  constexpr Line kLines[] = {
      {MakeColour(0, 200, 0), 8, true, true, false},
      {MakeColour(200, 0, 0), 8, true, true, false},
      {MakeColour(0, 0, 200), 8, true, true, false},
      {MakeColour(255, 192, 0), 11, false, false, false},
      {MakeColour(255, 255, 255), 16, true, false, false},
      {MakeColour(0, 255, 128), 9, false, true, true},
  };
  TDirectDrawSurfaceCanvas& canvas = back.Canvas();
  int32_t y = -3;  // the first line is cut by the top edge; lines overlap
  for (const Line& line : kLines) {
    canvas.BrushStyle = line.opaque ? TBrushStyle::bsSolid : TBrushStyle::bsClear;
    canvas.BrushColor = MakeColour(40, 0, 90);
    canvas.Font.Color = line.pen;
    canvas.Font.Bold = line.bold;
    canvas.Font.Italic = line.italic;
    canvas.SetFontSize(line.points);
    canvas.TextOut(-2 + y / 3, y, "Tessarine 0123456789 (c) wgWMQ&@ \u0436\u044b");
    y += 15;
  }
}

}  // namespace

template <typename Record>
TCheckFrames::Recorded TCheckFrames::RecordFrame(Record record) {
  TDirectDrawSurface back(ddraw_);
  back.SetDeferred(true);
  back.SetSize(kWidth, kHeight);
  record(back);
  Recorded recorded{back.PendingFrame(), {}};
  back.CommitFrame();
  recorded.pixels = back.Pixels().copy();
  return recorded;
}

TCheckFrames::TCheckFrames() : symbol_(ddraw_), background_(ddraw_) {
  DrawPicture(symbol_, 0x0000FF);
  DrawBackground(background_);
  text_ =
      RecordFrame([this](TDirectDrawSurface& back) { RecordTexts(back, symbol_, background_); });
  everyKind_ = RecordFrame([this](TDirectDrawSurface& back) { RecordEveryKind(back, symbol_); });
  const TPictureTable& pictures = *ddraw_.Pictures();
  const auto view = [&](const Recorded& recorded) {
    return TCheckFrame{
        {recorded.list.surface, recorded.list.records, recorded.list.texts, pictures},
        recorded.pixels};
  };
  frames_.emplace(TSelfCheckFrames{view(text_), view(everyKind_)});
}

TCheckFrames::~TCheckFrames() = default;

}  // namespace tess
