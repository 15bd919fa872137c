#pragma once
// Whether the machine runs on its battery, as UPower tells on the system bus (its OnBattery
// property, followed through PropertiesChanged). Without a system bus or without UPower the
// machine counts as on mains; UPower that starts or stops later is followed too. Nothing waits
// for the bus: it is greeted first without waiting (a bus that never answers would hold the
// connection up for ever), and the answers come from the event loop, like every change.
#include <QObject>
#include <functional>
#include <memory>

#include "settings/settings.h"

class QDBusMessage;
class QDBusServiceWatcher;

namespace tess {

class TBusGate;

// What the wallpaper's keys make of the power supply: its frames paused, or at most that many a
// second.
struct TFramesOnPower {
  bool paused = false;
  double maxFps = 0;
};
TFramesOnPower WallpaperFramesOnPower(const TSettings::TWallpaperKeys& keys, bool onBattery);

class TPowerSource : public QObject {
  Q_OBJECT

 public:
  TPowerSource();
  ~TPowerSource() override;

  bool OnBattery() const { return onBattery_; }
  // Runs when OnBattery changes.
  std::function<void()> OnChange;

 private slots:
  void PropertiesChanged(const QDBusMessage& message);

 private:
  // Once the bus has answered the greeting: follow UPower on it.
  void Follow();
  void Ask();
  void Set(bool onBattery);

  QDBusServiceWatcher* watcher_ = nullptr;
  bool onBattery_ = false;
  std::unique_ptr<TBusGate> gate_;  // last: it may follow the bus while it is made
};

}  // namespace tess
