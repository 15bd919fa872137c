#pragma once
// A further monitor in the saver's own full-screen mode: a window that covers that screen with a
// scene state of its own, at that screen's size and from a generator of its own, so that the
// primary screen draws exactly what it would draw alone. Its frames are drawn in the primary's
// pace, right after the primary's, without a wait of their own, and only while it can be seen.
// The same window is a monitor's part of the wallpaper, beneath every other window instead.
#include <QWidget>
#include <functional>
#include <memory>

#include "core/random.h"
#include "saver/framegate.h"
#include "saver/saverengine.h"

class QScreen;

namespace tess {

class TDXDrawWidget;
class TX11BottomKeeper;

// What a monitor's window is: one of the saver's, over everything; or the desktop's background,
// typed as the desktop's for the window manager, or unmanaged and kept at the bottom.
enum class TMonitorRole { kSaver, kDesktopBackground, kUnmanagedBackground };

// The window flags, colour and layout every saver window has: frameless, above panels and docks,
// black until the first frame, the drawing surface's window filling it, movements tracked.
void SetUpSaverWindow(QWidget& window, TDXDrawWidget& drawingWindow);
// Where a window that covers `screen` must lie: the GUI layer's geometry of the screen, unless
// RandR (on X) has the monitor elsewhere or at another size, which the GUI layer may have missed.
QRect ScreenPlace(const QScreen* screen);
// Puts a saver window over the whole of a screen: a full-screen window, or a surface of the
// compositor's overlay layer where there is one.
void CoverScreen(QWidget& window, QScreen* screen);
// Whether a saver window is over that screen (as far as it asked to be).
bool Covers(const QWidget& window, const QScreen* screen);

class TMonitorWindow : public QWidget {
 public:
  // A window that `leads` waits for its monitor's refresh, and its engine's timer paces the
  // others; the others draw right after it.
  TMonitorWindow(QScreen* screen, uint32_t seed, const TRunOptions& options,
                 TMonitorRole role = TMonitorRole::kSaver, bool leads = false);
  ~TMonitorWindow() override;

  QScreen* Screen() const { return screen_; }
  TSaverEngine& Engine() { return engine_; }

  // Covers the screen (or lies beneath everything on it) and prepares the frames, as the primary
  // window's show does;
  // `visibilityChanged` runs whenever this window comes into sight or goes out of it.
  void Start(std::function<void()> visibilityChanged);
  // One frame of this monitor's scene with that many steps, unless nobody can see it.
  void DrawFrame(int steps);
  bool Shown() const { return engine_.Shown(); }
  // The screen changed its size or place.
  void FollowScreen();

 private:
  // The wallpaper's windows: over the whole screen, beneath every other window.
  void PlaceBeneath();

  QScreen* screen_;
  TRunOptions options_;
  TMonitorRole role_;
  RandomGenerator rng_;
  TSaverEngine engine_;
  TDXDrawWidget* dxdrawWindow_;
  std::unique_ptr<TFrameGate> gate_;
  std::unique_ptr<TX11BottomKeeper> keptDown_;  // an unmanaged background window's place
};

}  // namespace tess
