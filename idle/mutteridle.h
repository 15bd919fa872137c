#pragma once
// GNOME's idle monitor (org.gnome.Mutter.IdleMonitor on the session bus): on GNOME's Wayland and
// X11 sessions alike it tells when the user has been idle for a time (an idle watch, which fires
// again after every return) and when input comes (a user-active watch, once). It already leaves
// out the time that GNOME's session holds the screen awake for a film or a presentation.
#include <QObject>
#include <chrono>
#include <memory>

#include "idle/idlesource.h"

class QDBusMessage;

namespace tess {

class TMutterIdleSource : public QObject, public IIdleSource {
  Q_OBJECT

 public:
  // Null where no idle monitor answers on the session bus.
  static std::unique_ptr<TMutterIdleSource> Open(std::chrono::milliseconds idleAfter);
  ~TMutterIdleSource() override;

  std::string Name() const override { return "GNOME's idle monitor"; }

 private slots:
  void WatchFired(const QDBusMessage& message);
  void MonitorGone();

 private:
  explicit TMutterIdleSource(uint32_t idleWatch) : idleWatch_(idleWatch) {}
  void AddActiveWatch();

  uint32_t idleWatch_;
  uint32_t activeWatch_ = 0;
};

}  // namespace tess
