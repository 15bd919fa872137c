/*
 * Keeps one TMonitorWindow per screen, the primary's first, and drives them all from that first
 * window's frame timer: its engine's AfterFrame draws every other window with the same step count.
 * Screen signals, the X monitor watch and power changes lead to FollowScreens or FollowPower, and
 * both end in FollowVisibility, which pauses or resumes that one timer. Windows taken away are
 * hidden and their timers stopped at once, but they are kept in retired_ until the event loop
 * turns.
 */
#include "saver/wallpaper.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "core/random.h"
#include "render/display/platform.h"
#include "render/x11/x11monitorwatch.h"
#include "saver/overlaylayer.h"
#include "settings/settings.h"

namespace tess {

TWallpaper::TWallpaper(TMonitorRole role, const TRunOptions& options)
    : role_(role), options_(options) {}

// Stops every frame timer before the windows are destroyed along with the members.
TWallpaper::~TWallpaper() {
  for (auto& window : windows_)
    window->Engine().DXT1.SetEnabled(false);
}

void TWallpaper::Start() {
  power_.OnChange = [this] {
    if (options_.stats) Say(power_.OnBattery() ? "on battery" : "on mains");
    FollowPower();
  };
  // No window exists yet, so this only records the pause; FollowScreens applies the cap once a
  // lead exists.
  FollowPower();
  FollowScreens();
  connect(qApp, &QGuiApplication::screenAdded, this, [this] { FollowScreens(); });
  connect(qApp, &QGuiApplication::screenRemoved, this, [this] {
    // Qt names the new primary screen (if the primary went) after this.
    QTimer::singleShot(0, this, [this] { FollowScreens(); });
  });
  connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this] { FollowScreens(); });
  if (OnX11() && !UseOverlayLayer()) {
    // Only each window's own screen is reread here; adding or removing windows stays with
    // FollowScreens.
    randr_ = TX11MonitorWatch::Open([this] {
      for (auto& window : windows_)
        window->FollowScreen();
    });
  }
}

void TWallpaper::FollowScreens() {
  QScreen* primary = QGuiApplication::primaryScreen();
  const QList<QScreen*> screens = QGuiApplication::screens();
  // A new primary screen gets the leading window: all start again, as rare as it is.
  if (!windows_.empty() && windows_.front()->Screen() != primary) {
    for (auto& window : windows_)
      Retire(std::move(window));
    windows_.clear();
  }
  // Then drops windows whose screen is no longer listed; erase returns the next iterator, so the
  // loop advances only when nothing was erased.
  for (auto it = windows_.begin(); it != windows_.end();) {
    if (screens.contains((*it)->Screen())) {
      ++it;
      continue;
    }
    Retire(std::move(*it));
    it = windows_.erase(it);
  }
  // With no primary screen every window was retired above (its screen differs from null), and none
  // is made.
  if (primary == nullptr) return;
  // The primary comes first so that, when windows_ is empty, it becomes the lead.
  std::vector<QScreen*> missing{primary};
  for (QScreen* screen : screens)
    if (screen != primary) missing.push_back(screen);
  for (QScreen* screen : missing) {
    const bool covered = std::any_of(windows_.begin(), windows_.end(),
                                     [screen](const auto& w) { return w->Screen() == screen; });
    if (covered) continue;
    const bool leads = windows_.empty();
    const auto index = static_cast<uint32_t>(screens.indexOf(screen));
    // The primary's seed slot is always 0 and another screen's is its place in Qt's list plus one,
    // so the primary's scene does not depend on the other monitors; the second listed screen, at
    // index 1, gets slot 2.
    windows_.push_back(std::make_unique<TMonitorWindow>(
        screen, SeedForScene(StartupSeed(), screen == primary ? 0 : index + 1), options_, role_,
        leads));
    TMonitorWindow& window = *windows_.back();
    // The window is the connection's context, so the connection goes with it; the captured
    // reference holds because each window has its own heap allocation.
    connect(screen, &QScreen::geometryChanged, &window, [&window] { window.FollowScreen(); });
    window.Start([this] { FollowVisibility(); });
    // Only the lead's timer is enabled; the followers are drawn from its AfterFrame.
    if (leads) {
      TSaverEngine& engine = window.Engine();
      engine.DXT1.ActiveOnly = false;  // never the active window, by design
      engine.AfterFrame = [this](int steps) { DrawFollowers(steps); };
      engine.DXT1.SetEnabled(true);
    }
  }
  // Applies the power cap to the lead, which may be new, and recomputes the pause.
  FollowPower();
}

void TWallpaper::FollowPower() {
  const auto [pause, cap] = WallpaperFramesOnPower(Settings.Wallpaper, power_.OnBattery());
  // Only the leading window waits for refreshes; the others draw in its pace.
  if (!windows_.empty()) windows_.front()->Engine().CapFrames(cap);
  if (options_.stats && pause != pausedOnBattery_) Say(pause ? "paused (on battery)" : "resumed");
  pausedOnBattery_ = pause;
  FollowVisibility();
}

void TWallpaper::FollowVisibility() {
  if (windows_.empty()) return;
  const bool anyShown =
      std::any_of(windows_.begin(), windows_.end(), [](const auto& w) { return w->Shown(); });
  TSaverEngine& lead = windows_.front()->Engine();
  if (anyShown && !pausedOnBattery_) {
    lead.ResumeFrames();
  } else {
    lead.PauseFrames();
  }
}

void TWallpaper::Say(const char* what) {
  std::fprintf(stderr, "tessarine: %s\n", what);
  std::fflush(stderr);
}

// Index 0 is the lead, which has just shown its own frame.
void TWallpaper::DrawFollowers(int steps) {
  for (size_t i = 1; i < windows_.size(); ++i)
    windows_[i]->DrawFrame(steps);
}

void TWallpaper::Retire(std::unique_ptr<TMonitorWindow> window) {
  window->Engine().DXT1.SetEnabled(false);
  window->hide();
  retired_.push_back(std::move(window));
  // Deleting now could destroy a window inside the handler of its own signal, so the list is
  // cleared on the next turn of the event loop; with several pending clears the first empties the
  // list.
  QTimer::singleShot(0, this, [this] { retired_.clear(); });
}

}  // namespace tess
