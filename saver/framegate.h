#pragma once
// Whether anybody can see one saver window's frames, followed as the display tells it. On X the
// window is watched over a connection of our own (covered, unmapped, monitors powered down);
// on every platform the GUI layer's exposure counts too: on Wayland a window whose frame
// callbacks stop coming (its output powered off or hidden) is no longer exposed. A change calls
// `onChange`; with TESSARINE_STATS=1 it is also said once on standard error.
#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "render/display/visibility.h"

class QWidget;
class QWindow;

namespace tess {

class TX11VisibilityWatch;

class TFrameGate : public QObject {
 public:
  // `window`: the saver's own window, or null for a daemon's; `xWindow`: the X window to watch,
  // 0 where the display is not X. `label` names the monitor in what is said, empty for none.
  // `background`: the window lies beneath all others (the wallpaper's).
  // `onChange` gets every change from the first on, including one that the constructor already
  // finds (a window covered as it is made): until it is told otherwise, a window is shown.
  // `stats`: each change is said on standard error.
  TFrameGate(QWidget* window, uint32_t xWindow, std::function<void(bool shown)> onChange,
             bool stats, std::string label = {}, bool background = false);
  ~TFrameGate() override;

  bool Shown() const { return visibility_ == TVisibility::kShown; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Update();

  std::function<void(bool shown)> onChange_;
  QWindow* qtWindow_ = nullptr;
  std::unique_ptr<TX11VisibilityWatch> watch_;
  QTimer monitorPoll_;
  TVisibilityState exposureOnly_;  // where there is no X window to watch
  TVisibility visibility_ = TVisibility::kShown;
  bool exposureKnown_ = false;
  std::string label_;
  bool stats_ = false;
};

// The X window of a saver window on the X platform; 0 elsewhere.
uint32_t XWindowOf(QWidget& window);

}  // namespace tess
