#pragma once
// A presenter for a window that another program owns: a screen-saver daemon (xscreensaver,
// MATE, Xfce) names an X window and we draw our frames into it over the process's X connection,
// without a window of our own (or, on the graphics device, the device draws into it: see
// output/chooseoutput.h). The daemon watches the user and ends us; we only follow the window's
// size and notice when it goes away.
#include <xcb/xcb.h>

#include <QImage>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/runoptions.h"
#include "render/present/presenter.h"
#include "render/x11/x11blitter.h"

namespace tess {

class IFramePacer;

// The window id in XSCREENSAVER_WINDOW ("0x..." or decimal), or nothing when the variable is
// unset or empty. A value that names no window at all (not a number, 0, beyond 32 bits) gives
// nothing too, and `problem` says so: a daemon asked for its window and must not get a
// full-screen saver over its preview instead.
std::optional<uint32_t> DaemonWindowFromEnvironment(std::string& problem);

class TX11WindowPresenter : public IPresenter {
 public:
  // Connects to the display and attaches to the window; on failure returns null and says why.
  // `options`: shared memory with the server, and the pacing.
  static std::unique_ptr<TX11WindowPresenter> Attach(uint32_t window, const TRunOptions& options,
                                                     TX11Blitter::TFailure& failure);
  ~TX11WindowPresenter() override;

  // The window's size, bounded by the screen: a window larger than what can be seen gets frames
  // of the size that can (drawn from its top left corner).
  QSize ClientSize() const override { return Bounded(size_); }
  void Present(const QImage& back, TPresentParts parts, QPoint offset) override;
  void AwaitPresented() override;
  QImage AllocateBackBuffer(QSize size) override;
  IFramePacer* Pacer() override { return pacer_.get(); }
  // The window's whole size in device pixels: where the graphics device shows its frames, from
  // its top left.
  QSize WindowSize() const { return size_; }

  // The primary monitor's size in device pixels, for the settings' bounds; and the desktop's
  // font resolution (Xft.dpi, 0 when unset), for its HiDPI scale.
  QSize PrimaryMonitorSize() const { return primaryMonitor_; }
  double DesktopDpi() const { return dpi_; }

  // `wake` is called from the event loop when events of the window came in: ProcessEvents then.
  void WhenEventsCome(std::function<void()> wake);
  // The daemon's window.
  uint32_t Window() const;
  // Takes in the events that wait: size changes, the window's destruction, errors. False once
  // the window is gone or the connection broke; `reason` then says which.
  bool ProcessEvents(std::string& reason);
  bool Alive() const { return alive_; }

 private:
  TX11WindowPresenter(std::unique_ptr<TX11Blitter> blitter, bool limiterOnly);
  QSize Bounded(QSize size) const { return size.boundedTo(screen_); }
  void SayWhenBounded();
  // A pacer for the refresh of the monitor the window is on, made anew when that changed.
  void FollowRefresh();
  void Take(const xcb_generic_event_t& event);

  std::unique_ptr<TX11Blitter> blitter_;
  QSize size_;
  QSize screen_;  // the root window's size: nothing beyond it can be seen
  QSize primaryMonitor_;
  double dpi_ = 0;
  bool alive_ = true;
  std::string gone_;  // why the window is no longer drawn into
  bool refreshChanged_ = false;
  QSize newSize_;  // from the last size change not yet taken
  int listener_ = 0;
  std::function<void()> wake_;
  bool saidBounded_ = false;
  std::unique_ptr<IFramePacer> pacer_;
  bool limiterOnly_;
  double pacedHz_ = 0;      // the monitor's rate the pacer was made for
  int refreshEvents_ = -1;  // RandR's first event number; -1 without RandR
};

}  // namespace tess
