/*
 * Draws one screen's frames. The constructor ties the four image lists to the drawing surface,
 * loads the glyphs and sets up a disabled timer whose ticks reach DXT1Timer. PrepareFrames must
 * run before any frame: it copies and bounds the settings, tints the glyphs, loads the background
 * picture and builds the scenes. Each tick plans how many steps to take, draws the frame (fill,
 * picture, scene steps, credit, flip), then calls AfterFrame and handles pending events.
 * PauseFrames and ResumeFrames switch the timer off and on.
 */
#include "saver/saverengine.h"

#include <QCoreApplication>
#include <chrono>
#include <exception>

#include "core/colour.h"
#include "core/nearest.h"
#include "core/random.h"
#include "core/screen.h"
#include "render/pacing/framepacer.h"
#include "render/present/presenter.h"
#include "saver/background.h"
#include "saver/failurelog.h"
#include "saver/glyphs.h"
#include "settings/settings.h"

namespace tess {

const char* const kCreditText =
    "Tessarine by Kestrane - Windows ScreenSaver for https://kestrane.org/tessarine";

namespace {

constexpr int32_t kCreditMargin = 4;
constexpr int32_t kCreditPoints = 8;
constexpr int kCreditLevel = 200;

// SimColor 1 gives red, 3 gives blue, and any other value gives green, each at kCreditLevel.
ColourInt CreditColour(int32_t simColor) {
  switch (simColor) {
    case 1:
      return MakeColour(kCreditLevel, 0, 0);
    case 3:
      return MakeColour(0, 0, kCreditLevel);
    default:
      return MakeColour(0, kCreditLevel, 0);
  }
}

}  // namespace

// The generator is held by pointer, so it must outlive the engine. The timer stays disabled until
// ResumeFrames.
TSaverEngine::TSaverEngine(RandomGenerator& rng, const TRunOptions& options)
    : rng_(&rng), stats_(options.stats) {
  DXD1.SecondThreadAfterMs = options.secondThreadAfterMs;
  for (TDXImageList* list : {&DXIL1, &DXIL2, &DXIL3, &DXIL_BG}) {
    list->SetDXDraw(&DXD1);
  }
  LoadGlyphLists(DXIL1, DXIL2, DXIL3);
  // The background list holds one opaque item, empty until a picture is loaded.
  TPictureCollectionItem& background = DXIL_BG.Items.Add();
  background.Transparent = false;

  DXT1.SetEnabled(false);
  DXT1.SetInterval(0);
  DXT1.ActiveOnly = true;
  // The lag count reaches DXT1Timer, which does not use it.
  DXT1.OnTimer = [this](TDXTimer& sender, int32_t lagCount) { DXT1Timer(sender, lagCount); };
  DXT1.Loaded();
}

TSaverEngine::~TSaverEngine() {
  DXT1.SetEnabled(false);
}

// Without a size callback, the current screen's size is used.
ScreenSize TSaverEngine::FrameSize() const {
  return size_ ? size_() : CurrentScreenSize();
}

void TSaverEngine::PrepareFrames() {
  PrepareFrames(Settings);
}

// Settings are bounded to the frame size before anything reads them. The scenes are built last at
// the same size, so DrawFrame resizes them only when the size changes later.
void TSaverEngine::PrepareFrames(const TSettings& settings) {
  settings_ = settings;
  BoundToScreen(settings_, FrameSize());
  // Before the drawing surface exists: the first upload takes the tinted pictures.
  TintGlyphs(settings_.General.SimColor, DXIL1, DXIL2, DXIL3);
  LoadBackgroundPicture();
  scenes_ = std::make_unique<TScenes>(settings_, *rng_, *this, FrameSize());
  scenes_->Initialize();
}

void TSaverEngine::LoadBackgroundPicture() {
  // Cleared first, so a disabled, failed or throwing load leaves only the background colour drawn.
  BGPicLoaded = false;
  if (!settings_.General.BGPic) return;
  try {
    // Item 0 is the opaque item the constructor added.
    TPictureCollectionItem& item = DXIL_BG.Items.Items(0);
    // What a run-length picture leaves unset shows the background colour under it.
    const uint32_t background = RawPixelOf(settings_.General.BGColor);
    std::string problem;
    item.SetPicture(LoadBackgroundBitmap(settings_.General.BGPicPath, background, &problem));
    BGPicLoaded = !item.Picture().isNull();
    if (!BGPicLoaded) {
      ReportFailure(TFailureKind::kBackground, "the background picture " +
                                                   settings_.General.BGPicPath + " " + problem +
                                                   "; the background colour is shown");
    }
  } catch (const std::exception& error) {
    ReportFailure(TFailureKind::kBackground, error.what());
  }
}

void TSaverEngine::DrawSim(uint16_t X, uint16_t Y, uint16_t Size, uint16_t Index, uint16_t List) {
  TDirectDrawSurface* back = DXD1.BackSurface();
  // While drawing_ is false (catch-up steps), glyphs are skipped. List numbers outside 1..3 are
  // ignored.
  if (!drawing_ || List < 1 || List > 3 || back == nullptr) return;
  TDXImageList& list = List == 1 ? DXIL1 : List == 2 ? DXIL2 : DXIL3;
  // X -/+ Size / 2, rounded to the nearest, ties to even: an odd size puts the edges on halves.
  const TRect rect{static_cast<int32_t>(NearestHalf(2 * X - Size)),
                   static_cast<int32_t>(NearestHalf(2 * Y - Size)),
                   static_cast<int32_t>(NearestHalf(2 * X + Size)),
                   static_cast<int32_t>(NearestHalf(2 * Y + Size))};
  try {
    list.Items.Items(Index).DrawStretched(*back, rect, 0);
  } catch (const std::exception& error) {
    // A glyph that cannot be drawn is left out; the frame goes on.
    ReportFailure(TFailureKind::kSprite, error.what());
  }
}

const QString& TSaverEngine::CreditFor(TDirectDrawSurfaceCanvas& canvas, int32_t width) {
  // The cache is keyed on width alone; DrawCredit sets the same font before every call.
  if (width == creditWidth_) return credit_;
  creditWidth_ = width;
  const QString text = QString::fromUtf8(kCreditText);
  const int32_t room = width - 2 * kCreditMargin;
  credit_ = text;
  if (canvas.TextWidth(credit_) <= room) return credit_;
  // Binary search: a prefix of length low always fits with its ellipsis. Middle rounds up, so low
  // rises and the loop ends. If no character fits, only the ellipsis is shown.
  qsizetype low = 0, high = text.size();  // the longest start that fits with its ellipsis
  while (low < high) {
    const qsizetype middle = (low + high + 1) / 2;
    if (canvas.TextWidth(text.left(middle) + QChar(0x2026)) <= room) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  credit_ = text.left(low) + QChar(0x2026);
  return credit_;
}

void TSaverEngine::DrawCredit(TDirectDrawSurface& back, ScreenSize size) {
  TDirectDrawSurfaceCanvas& canvas = back.Canvas();
  canvas.BrushStyle = TBrushStyle::bsClear;
  canvas.Font.Color = CreditColour(settings_.General.SimColor);
  canvas.Font.Bold = true;
  canvas.Font.Italic = true;
  canvas.SetFontSize(kCreditPoints);
  const QString& text = CreditFor(canvas, size.W);
  // The text's right edge sits kCreditMargin pixels from the frame's right edge.
  canvas.TextOut(size.W - canvas.TextWidth(text) - kCreditMargin,
                 size.H + canvas.Font.Height - kCreditMargin, text);
}

bool TSaverEngine::DrawFrame(int steps) {
  // Motion is counted in frames: the lag count is ignored.
  if (!DXD1.ReadyToDraw()) {
    // Before the surface's first initialisation this is expected; after it, frames that are
    // skipped leave the screen frozen.
    if (DXD1.Initialized()) ReportFailure(TFailureKind::kFrame, "the drawing surface is lost");
    return false;
  }
  const auto start =
      stats_.Enabled() ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
  TDirectDrawSurface& back = *DXD1.BackSurface();
  const ScreenSize size = FrameSize();
  // The scenes follow a changed frame size before anything is drawn.
  if (scenes_ && scenes_->Size() != size) scenes_->Resize(size);

  // The background colour is a colour integer; the surface wants its raw pixel value.
  back.FillDeviceColor(RawPixelOf(settings_.General.BGColor));
  if (settings_.General.BGPic && BGPicLoaded) {
    try {
      DXIL_BG.Items.Items(0).DrawStretched(back, RectOfSize(size.W, size.H), 0);
    } catch (const std::exception& error) {
      ReportFailure(TFailureKind::kBackground, error.what());
    }
  }
  if (scenes_) {
    // All but the last step move the scene without drawing, so only the last step draws. With
    // steps=3, two silent steps run and one drawn step follows. With steps of 1 or less, only the
    // drawn step runs.
    drawing_ = false;
    for (int i = 1; i < steps; ++i)
      scenes_->Step();
    drawing_ = true;
    scenes_->Step();
  }
  try {
    DrawCredit(back, size);
    back.Canvas().Release();
    // The time is taken before Flip, so recording covers only the drawing; the surface's commit
    // time is added to it.
    const auto flip = stats_.Enabled() ? std::chrono::steady_clock::now() : start;
    DXD1.Flip();
    if (stats_.Enabled()) {
      const double recording = std::chrono::duration<double, std::milli>(flip - start).count();
      stats_.AddFrame(recording + DXD1.LastCommitMilliseconds(), DXD1.LastPresentMilliseconds(),
                      steps, DXD1.Presenter());
    }
  } catch (const std::exception& error) {
    ReportFailure(TFailureKind::kFlip, error.what());
    return false;  // the next tick starts afresh
  }
  return true;
}

void TSaverEngine::DXT1Timer(TDXTimer&, int32_t) {
  IPresenter* presenter = DXD1.Presenter();
  IFramePacer* pacer = presenter != nullptr ? presenter->Pacer() : nullptr;
  // Pacing needs a pacer, an effective wait for the refresh and an initialised surface. Without
  // all three, each tick is one step.
  const bool paced =
      pacer != nullptr && (DXD1.EffectiveOptions() & doWaitVBlank) != 0 && DXD1.Initialized();
  if (paced) pacer->CapFrames(frameCap_);
  const int steps = paced ? pacer->PlanFrame() : 1;
  if (shown_) {
    // A failed frame returns before AfterFrame and event processing.
    if (!DrawFrame(steps)) return;
  } else if (paced) {
    pacer->WaitForVerticalBlank();
  }
  if (AfterFrame) AfterFrame(steps);
  QCoreApplication::processEvents();
}

void TSaverEngine::PauseFrames() {
  DXT1.SetEnabled(false);
}

void TSaverEngine::ResumeFrames() {
  // An already running timer keeps its pacer and statistics; only a real resume restarts them.
  if (DXT1.Enabled()) return;
  if (IPresenter* presenter = DXD1.Presenter(); presenter != nullptr && presenter->Pacer())
    presenter->Pacer()->Restart();
  stats_.Restart();
  DXT1.SetEnabled(true);
}

}  // namespace tess
