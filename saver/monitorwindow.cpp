#include "saver/monitorwindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include "render/display/platform.h"
#include "render/display/screensize.h"
#include "render/qt/dxdrawwidget.h"
#include "render/x11/x11desktopwindow.h"
#include "render/x11/x11screeninfo.h"
#include "saver/overlaylayer.h"

namespace tess {

void SetUpSaverWindow(QWidget& window, TDXDrawWidget& drawingWindow) {
  window.setWindowTitle(QStringLiteral("Tessarine"));
  window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  QPalette black = window.palette();
  black.setColor(QPalette::Window, Qt::black);
  window.setPalette(black);
  window.setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(&drawingWindow);
  // Movements must reach the exit rule although no button is held.
  window.setMouseTracking(true);
  drawingWindow.setMouseTracking(true);
}

QRect ScreenPlace(const QScreen* screen) {
  const QRect place = screen->geometry();
  if (!OnX11() || UseOverlayLayer()) return place;
  const QRect monitor = MonitorRectNamed(screen->name().toStdString());
  if (monitor.isEmpty()) return place;
  // A screen's place keeps RandR's top left; its size is in the GUI layer's scaled pixels.
  return QRect(monitor.topLeft(), (QSizeF(monitor.size()) / screen->devicePixelRatio()).toSize());
}

void CoverScreen(QWidget& window, QScreen* screen) {
  if (screen == nullptr) return;
  if (UseOverlayLayer()) {
    CoverScreenInOverlayLayer(window, screen);
    return;
  }
  window.setScreen(screen);
  window.setGeometry(ScreenPlace(screen));
  window.setWindowState(window.windowState() | Qt::WindowFullScreen);
}

// A background window never takes the focus, the keyboard or the pointer: clicks go through its
// empty input region to whatever is beneath (the root window, a desktop-icon program).
void SetUpBackgroundWindow(QWidget& window, TDXDrawWidget& drawingWindow, bool unmanaged) {
  SetUpSaverWindow(window, drawingWindow);
  window.setWindowTitle(QStringLiteral("Tessarine Wallpaper"));
  Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint |
                          Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput;
  if (unmanaged) flags |= Qt::X11BypassWindowManagerHint;
  window.setWindowFlags(flags);
  window.setAttribute(Qt::WA_ShowWithoutActivating);
  window.setMouseTracking(false);
  drawingWindow.setMouseTracking(false);
}

bool Covers(const QWidget& window, const QScreen* screen) {
  return UseOverlayLayer() ? OverlayLayerOutput(window) == screen : window.screen() == screen;
}

TMonitorWindow::TMonitorWindow(QScreen* screen, uint32_t seed, const TRunOptions& options,
                               TMonitorRole role, bool leads)
    : screen_(screen),
      options_(options),
      role_(role),
      rng_(seed),
      engine_(rng_, options_),
      dxdrawWindow_(
          new TDXDrawWidget(engine_.DXD1, this, ScreenScale(screen, options_.scale), options_)) {
  if (role_ == TMonitorRole::kSaver) {
    SetUpSaverWindow(*this, *dxdrawWindow_);
  } else {
    SetUpBackgroundWindow(*this, *dxdrawWindow_, role_ == TMonitorRole::kUnmanagedBackground);
  }
  // The leading window waits for the refresh; this one's frame follows at once.
  if (!leads) engine_.DXD1.SetOptions(engine_.DXD1.Options() & ~doWaitVBlank);
  engine_.SetScreenSize([this] { return LogicalScreenSize(screen_, options_.scale); });
  engine_.SetStatsLabel(screen->name().toStdString());
  engine_.DXD1.Loaded();
}

TMonitorWindow::~TMonitorWindow() {
  gate_.reset();
  // The drawing surface's window goes first, while the surface it presents for still exists.
  engine_.DXD1.SetPresenter(nullptr);
  delete dxdrawWindow_;
}

void TMonitorWindow::Start(std::function<void()> visibilityChanged) {
  if (role_ == TMonitorRole::kSaver) {
    CoverScreen(*this, screen_);
  } else {
    PlaceBeneath();
  }
  engine_.PrepareFrames();
  show();
  if (role_ == TMonitorRole::kSaver) {
    raise();
  } else {
    lower();  // beneath the windows there are
    if (role_ == TMonitorRole::kUnmanagedBackground && OnX11())
      keptDown_ = TX11BottomKeeper::Start(static_cast<uint32_t>(winId()));
  }
  gate_ = std::make_unique<TFrameGate>(
      this, XWindowOf(*this),
      [this, changed = std::move(visibilityChanged)](bool shown) {
        engine_.SetShown(shown);
        if (changed) changed();
      },
      options_.stats, screen_->name().toStdString(), role_ != TMonitorRole::kSaver);
}

void TMonitorWindow::PlaceBeneath() {
  if (UseOverlayLayer()) {  // the compositor's layer shell: its background layer
    PutInBackgroundLayer(*this, screen_);
    return;
  }
  setScreen(screen_);
  setGeometry(ScreenPlace(screen_));
  // Typed before it is mapped: the window manager reads the type once, when it manages it.
  if (role_ == TMonitorRole::kDesktopBackground && OnX11())
    MarkAsDesktopWindow(static_cast<uint32_t>(winId()));
}

void TMonitorWindow::FollowScreen() {
  if (role_ == TMonitorRole::kSaver) {
    CoverScreen(*this, screen_);
  } else {
    setGeometry(ScreenPlace(screen_));
  }
}

void TMonitorWindow::DrawFrame(int steps) {
  if (engine_.Shown()) engine_.DrawFrame(steps);
}

}  // namespace tess
