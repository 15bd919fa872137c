#pragma once
// The two ways the saver's own window shows its frames. On an X display they go straight from
// the back surface (in memory shared with the server) into the window's native X window, with no
// copy through the GUI layer; elsewhere (Wayland, or TESSARINE_DIRECT=0) the GUI layer's backing
// store paints them. Both pace the frames to the refresh of the screen the window is on.
#include <QImage>
#include <QRegion>
#include <memory>

#include "core/runoptions.h"
#include "render/present/presenter.h"

class QPainter;
class QWidget;

namespace tess {

class TX11Blitter;

class TWidgetPresenter : public IPresenter {
 public:
  // `limiterOnly`: frames paced by the refresh limiter, not the display's vertical blank.
  TWidgetPresenter(QWidget& widget, bool limiterOnly);
  ~TWidgetPresenter() override;

  // The widget's size in device pixels.
  QSize ClientSize() const override;
  IFramePacer* Pacer() override;

 protected:
  QWidget& widget_;

 private:
  // Made at the first frame for the screen the window is on, and again when its rate changes.
  IFramePacer& DisplayPacer();

  bool limiterOnly_;
  std::unique_ptr<IFramePacer> pacer_;
  double pacedHz_ = 0;  // the screen's rate the pacer was made for
};

// Frames into the widget's native X window over our own connection.
class TX11DirectPresenter : public TWidgetPresenter {
 public:
  // Null when the window cannot be drawn into this way (a pixel format we cannot draw).
  static std::unique_ptr<TX11DirectPresenter> Open(QWidget& widget, const TRunOptions& options);
  ~TX11DirectPresenter() override;

  void Present(const QImage& back, TPresentParts parts, QPoint offset) override;
  void AwaitPresented() override;
  QImage AllocateBackBuffer(QSize size) override;
  // Paints an area of the window black (before the first frame exists).
  void Clear(const QRect& rect);

 private:
  TX11DirectPresenter(QWidget& widget, std::unique_ptr<TX11Blitter> blitter, bool limiterOnly);
  std::unique_ptr<TX11Blitter> blitter_;
};

// Frames through the GUI layer's painting of the widget.
class TBackingStorePresenter : public TWidgetPresenter {
 public:
  TBackingStorePresenter(QWidget& widget, bool limiterOnly);

  // Paints the frame at once and hands it to the display.
  void Present(const QImage& back, TPresentParts parts, QPoint offset) override;
  // The widget's paint handler: paints the frame being presented into the widget's area; false
  // when no frame is being presented (an exposure: the caller shows the last frame again).
  bool Paint(QPainter& painter, const QRegion& region) const;

 private:
  const QImage* presenting_ = nullptr;  // only while Present runs
  QPoint offset_;
};

}  // namespace tess
