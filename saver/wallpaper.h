#pragma once
// The scene as the desktop's background: on every monitor a window beneath all others, with a
// scene of its own (the primary monitor's draws exactly what it would draw alone), all drawn in
// the pace of the primary monitor's. It takes no focus, no keyboard and no pointer: it ends only
// on a termination signal. Monitors that come get a window, those that go lose theirs; the frames
// stop while none of the windows can be seen. It runs all day: on battery it shows fewer frames
// or none (Wallpaper.OnBattery), and never more than Wallpaper.MaxFps a second.
#include <QObject>
#include <memory>
#include <vector>

#include "saver/monitorwindow.h"
#include "saver/powersource.h"

namespace tess {

class TX11MonitorWatch;

class TWallpaper : public QObject {
 public:
  // `role`: a background role, typed as the desktop's or unmanaged.
  TWallpaper(TMonitorRole role, const TRunOptions& options);
  ~TWallpaper() override;
  TWallpaper(const TWallpaper&) = delete;
  TWallpaper& operator=(const TWallpaper&) = delete;

  void Start();

  // The windows, the leading one (on the primary screen) first.
  const std::vector<std::unique_ptr<TMonitorWindow>>& Windows() const { return windows_; }

 private:
  // One window on every screen, the primary's leading.
  void FollowScreens();
  void FollowVisibility();
  void DrawFollowers(int steps);
  // The frame rate and pause the power source and the settings call for.
  void FollowPower();
  // One line of the statistics (TESSARINE_STATS=1).
  static void Say(const char* what);
  // Takes a window away: hidden at once, deleted once the event under way is handled.
  void Retire(std::unique_ptr<TMonitorWindow> window);

  TMonitorRole role_;
  TRunOptions options_;
  std::vector<std::unique_ptr<TMonitorWindow>> windows_;
  std::vector<std::unique_ptr<TMonitorWindow>> retired_;
  TPowerSource power_;
  std::unique_ptr<TX11MonitorWatch> randr_;  // on X: monitors the GUI layer may not follow
  bool pausedOnBattery_ = false;
};

}  // namespace tess
