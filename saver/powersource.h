#pragma once
// Whether the machine runs on its battery, as UPower tells on the system bus (its OnBattery
// property, followed through PropertiesChanged). Without a system bus or without UPower the
// machine counts as on mains; UPower that starts or stops later is followed too. Nothing waits
// for the bus: it is greeted first without waiting (a bus that never answers would hold the
// connection up for ever), and the answers come from the event loop, like every change.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "settings/settings.h"

class QDBusMessage;
class QDBusServiceWatcher;
class QSocketNotifier;

namespace tess {

class TBusGreeting;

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
  void GreetingStep();
  void EndGreeting();
  void Ask();
  void Set(bool onBattery);

  std::unique_ptr<TBusGreeting> greeting_;
  std::unique_ptr<QSocketNotifier> greetingRead_, greetingWrite_;
  QTimer greetingLimit_;
  QDBusServiceWatcher* watcher_ = nullptr;
  bool onBattery_ = false;
};

}  // namespace tess
