#include "quick/rainscene.h"

#include "render/output/chooseoutput.h"
#include "saver/saverengine.h"

namespace tess {

TRainScene::TRainScene(const TSettings& settings, uint32_t seed, QSize size,
                       const TRunOptions& options, const std::string& shownBy)
    : random_(seed), screen_(size) {
  // Qt Quick's own render target is no surface of ours: the processor composes, and the scene
  // graph shows its frames.
  output_ = ChooseOutput(
      {screen_, [this] { return screen_.ClientSize(); }, 1, 0, nullptr, "shown by " + shownBy, {}},
      options);
  engine_ = std::make_unique<TSaverEngine>(random_, options);
  engine_->SetScreenSize([this] {
    const QSize now = screen_.ClientSize();
    return ScreenSize{now.width(), now.height()};
  });
  engine_->DXD1.SetPresenter(output_.get());
  engine_->PrepareFrames(settings);
  engine_->DXD1.FormShown();
}

TRainScene::~TRainScene() {
  // The engine lets go of what it presents through before that goes.
  engine_->DXD1.SetPresenter(nullptr);
}

void TRainScene::Resize(QSize size) {
  if (size == screen_.ClientSize() || size.isEmpty()) return;
  screen_.SetClientSize(size);
  engine_->DXD1.ControlResized(size.width(), size.height());
  wholeFrameNext_ = true;
}

bool TRainScene::DrawFrame(int steps) {
  const bool drawn = engine_->DrawFrame(steps);
  if (drawn) {
    wholeFrame_ = wholeFrameNext_;
    wholeFrameNext_ = false;
  }
  return drawn;
}

QRegion TRainScene::Changed() const {
  return wholeFrame_ ? QRegion(QRect(QPoint(), screen_.ClientSize())) : screen_.LastPresentedArea();
}

}  // namespace tess
