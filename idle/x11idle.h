#pragma once
// The X server's idle time (the MIT-SCREEN-SAVER extension): the milliseconds since the last
// input on any device. No event says when it passes a time of ours, so it is read when the time
// can first have passed, and after that once a second until input comes.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

#include "idle/idlesource.h"

struct xcb_connection_t;

namespace tess {

class TX11IdleSource : public QObject, public IIdleSource {
  Q_OBJECT

 public:
  // Null where there is no X display that answers or it lacks the extension.
  static std::unique_ptr<TX11IdleSource> Open(std::chrono::milliseconds idleAfter);
  ~TX11IdleSource() override;

  std::string Name() const override { return "the X server's MIT-SCREEN-SAVER idle time"; }
  // Whether xscreensaver's daemon runs on this display (it marks a window of its own).
  bool ScreenSaverDaemonRuns() const;

 private:
  TX11IdleSource(xcb_connection_t* connection, std::chrono::milliseconds idleAfter);
  void Check();

  xcb_connection_t* connection_;
  uint32_t root_ = 0;
  int64_t idleAfterMs_;
  bool idle_ = false;
  int64_t lastIdleMs_ = 0;
  QTimer check_;
};

}  // namespace tess
