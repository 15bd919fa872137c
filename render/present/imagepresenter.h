#pragma once
// A presenter without a display: frames land in an image of the client size. Headless rendering
// and the tests use it; nothing waits for a refresh unless a test hands it a pacer.
#include <QImage>
#include <QRegion>
#include <vector>

#include "render/present/presenter.h"

namespace tess {

class TImagePresenter : public IPresenter {
 public:
  explicit TImagePresenter(QSize clientSize);

  QSize ClientSize() const override { return screen_.size(); }
  // The display takes another size, black until frames are presented at it.
  void SetClientSize(QSize clientSize);
  void Present(const QImage& back, TPresentParts parts, QPoint offset) override;
  IFramePacer* Pacer() override { return pacer_; }
  void SetPacer(IFramePacer* pacer) { pacer_ = pacer; }

  // What the "display" shows now.
  const QImage& Screen() const { return screen_; }
  int PresentCount() const { return presents_; }
  // The pixels handed over by the last Present, in client coordinates.
  QRegion LastPresentedArea() const;

 private:
  QImage screen_;
  std::vector<QRect> lastParts_;
  int presents_ = 0;
  IFramePacer* pacer_ = nullptr;
};

}  // namespace tess
