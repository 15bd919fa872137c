// Composing saver frames headless, at 1080p and 4K: no scene (fill and credit line only) or each
// scene at its most demanding settings, over the background grey or a stretched picture,
// redrawing only what changed or everything. The presenter copies nothing (on X the server does
// the copying; bench/cpu.sh measures it): it counts what it is handed, as a share of the screen.
// The blit paths by themselves, and the start-up path to the first presented frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "bench/benchsupport.h"
#include "core/random.h"
#include "core/screen.h"
#include "render/dx/imagelist.h"
#include "render/dx/surface.h"
#include "render/frame/frameexecutor.h"
#include "render/output/headlessoutput.h"
#include "render/present/imagepresenter.h"
#include "saver/glyphs.h"
#include "saver/saverengine.h"
#include "settings/settings.h"

namespace tess {
namespace {

class CountingPresenter : public IPresenter {
 public:
  explicit CountingPresenter(QSize size) : size_(size) {}
  QSize ClientSize() const override { return size_; }
  void Present(const QImage&, TPresentParts parts, QPoint) override {
    for (const QRect& part : parts)
      pixels += int64_t{part.width()} * part.height();
  }
  int64_t pixels = 0;

 private:
  QSize size_;
};

// One measured frame, by itself, so that an instruction counter can be pointed at it:
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*MeasuredFrame*' ...
__attribute__((noinline)) void MeasuredFrame(TSaverEngine& engine) {
  engine.DXT1Timer(engine.DXT1, 1);
}

void BM_Compose(benchmark::State& state) {
  const int variation = static_cast<int>(state.range(0));
  const ScreenSize screen{static_cast<int>(state.range(1)), static_cast<int>(state.range(2))};
  const bool picture = state.range(3) != 0;
  const bool byChange = state.range(4) != 0;
  SetScreenSizeProvider([=] { return screen; });
  bench::UseDemandingSettings(variation, screen);
  bench::ScopedBackground background(picture);
  SharedRandom().Seed(1);
  CountingPresenter display({screen.W, screen.H});
  TSaverEngine engine;
  engine.DXD1.DeferredComposition = byChange;
  engine.DXD1.SetPresenter(&display);
  engine.PrepareFrames();
  engine.DXD1.FormShown();
  for (int f = 0; f < bench::WarmUpFrames(); ++f)
    engine.DXT1Timer(engine.DXT1, 1);  // past the phase-in
  display.pixels = 0;
  for (auto _ : state)
    MeasuredFrame(engine);
  state.counters["presented"] =
      benchmark::Counter(static_cast<double>(display.pixels) /
                         (static_cast<double>(state.iterations()) * screen.W * screen.H));
  engine.DXD1.SetPresenter(nullptr);
}
// TESSARINE_BENCH_FRAMES=N measures exactly N frames, for an instruction counter to compare.
benchmark::internal::Benchmark* Frames(benchmark::internal::Benchmark* b) {
  const int frames = qEnvironmentVariableIntValue("TESSARINE_BENCH_FRAMES");
  return frames > 0 ? b->Iterations(frames) : b;
}
BENCHMARK(BM_Compose)
    ->ArgNames({"scene", "w", "h", "picture", "bychange"})
    ->ArgsProduct({{0, 1, 2, 3}, {1920}, {1080}, {0, 1}, {1, 0}})
    ->ArgsProduct({{0, 1, 2, 3}, {3840}, {2160}, {0, 1}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Apply([](benchmark::internal::Benchmark* b) { Frames(b); });

// Frames handed whole to an executor, as on the graphics device: recording alone (an executor
// that takes each frame and drops it), or recording and the GL composer's instance writing on
// Mesa's no-op driver (nothing is rasterised: the processor's share alone). "ns/drawing" is the
// frame's time over its drawings, the scene's own step included (BM_SceneStep gives that).
class DroppingPresenter : public CountingPresenter, private IFrameExecutor {
 public:
  using CountingPresenter::CountingPresenter;
  IFrameExecutor* Executor() override { return this; }
  int64_t drawings = 0;

 private:
  TExecution Execute(const TFrameView& frame) override {
    drawings += static_cast<int64_t>(frame.records.size());
    return {};
  }
};

void BM_ComposeForDevice(benchmark::State& state) {
  const int variation = static_cast<int>(state.range(0));
  const ScreenSize screen{static_cast<int>(state.range(1)), static_cast<int>(state.range(2))};
  const bool gl = state.range(3) != 0;
  SetScreenSizeProvider([=] { return screen; });
  bench::UseDemandingSettings(variation, screen);
  SharedRandom().Seed(1);
  // TESSARINE_BENCH_NOOP=0 keeps Mesa's rasteriser: the sanitizers' smoke run, since the no-op
  // driver never frees its buffers and its leaks would hide ours.
  TRunOptions options;
  options.renderer = TRendererMode::kGl;
  // (The no-op driver draws nothing, so it never passes the device's self-check.)
  if (gl && qEnvironmentVariable("TESSARINE_BENCH_NOOP") != "0") {
    qputenv("GALLIUM_NOOP", "1");
    options.selfCheck = false;
  }
  DroppingPresenter dropping({screen.W, screen.H});
  std::unique_ptr<THeadlessOutput> device;
  IPresenter* display = &dropping;
  if (gl) {
    device = std::make_unique<THeadlessOutput>(QSize(screen.W, screen.H), 1, options);
    if (!device->OnDevice()) {
      state.SkipWithError(("no OpenGL ES 3.0 without a display: " + device->Description()).c_str());
      return;
    }
    display = &device->Presenter();
  }
  TSaverEngine engine;
  engine.DXD1.SetPresenter(display);
  engine.PrepareFrames();
  engine.DXD1.FormShown();
  for (int f = 0; f < bench::WarmUpFrames(); ++f)
    engine.DXT1Timer(engine.DXT1, 1);
  dropping.drawings = 0;
  for (auto _ : state)
    MeasuredFrame(engine);
  engine.DXD1.SetPresenter(nullptr);
  // (On the device the drawings are those of the dropping row of the same scene and size.)
  if (!gl) {
    state.counters["drawings"] = static_cast<double>(dropping.drawings) /
                                 static_cast<double>(std::max<int64_t>(state.iterations(), 1));
    state.counters["ns/drawing"] =
        benchmark::Counter(static_cast<double>(dropping.drawings),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  }
}
BENCHMARK(BM_ComposeForDevice)
    ->ArgNames({"scene", "w", "h", "gl"})
    ->ArgsProduct({{1, 2, 3}, {1920}, {1080}, {0, 1}})
    ->ArgsProduct({{3}, {3840}, {2160}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The blit paths by themselves: a thousand sprites of one size, opaque or colour-keyed. Up to 64
// pixels a side they come from the picture kept stretched (copies of rows, or of runs of ink);
// larger ones are stretched as they are drawn.
void BM_Blit(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  const bool keyed = state.range(1) != 0;
  // One of the saver's own symbols, on its see-through black.
  TDXImageList list1, list2, list3;
  LoadGlyphLists(list1, list2, list3);
  const QImage glyph = list1.Items.Items(0).Picture().convertToFormat(QImage::Format_RGB32);
  const int side = std::min(glyph.width(), glyph.height());
  TDirectDraw ddraw;
  TDirectDrawSurface source(ddraw), dest(ddraw);
  source.SetSize(side, side);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x)
      source.WritePixel(x, y, glyph.pixel(x, y) & 0xFFFFFF);
  }
  source.SetSourceColorKey(0);
  dest.SetSize(1920, 1080);
  dest.FillDeviceColor(0x282828);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const int x = (i * 37) % (1920 - size), y = (i * 53) % (1080 - size);
      dest.BlitStretched({x, y, x + size, y + size}, RectOfSize(side, side), &source, keyed);
    }
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_Blit)
    ->ArgNames({"size", "keyed"})
    ->ArgsProduct({{15, 60, 110}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// From nothing to the first frame on the display: loading the glyph pictures, tinting them, the
// scene's set-up, the image surfaces and the first frame.
void BM_StartUp(benchmark::State& state) {
  const ScreenSize screen{1920, 1080};
  SetScreenSizeProvider([=] { return screen; });
  bench::UseDemandingSettings(3, screen);
  Settings.General.SimColor = 1;  // the tint runs too
  for (auto _ : state) {
    TImagePresenter display({screen.W, screen.H});
    auto engine = std::make_unique<TSaverEngine>();
    engine->DXD1.SetPresenter(&display);
    engine->PrepareFrames();
    engine->DXD1.FormShown();
    engine->DXT1Timer(engine->DXT1, 1);
    benchmark::DoNotOptimize(display.PresentCount());
  }
}
BENCHMARK(BM_StartUp)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tess
