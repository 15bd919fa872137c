#pragma once
// Whether the machine runs on its battery, as UPower tells on the system bus (its OnBattery
// property, followed through PropertiesChanged). Without a system bus or without UPower the
// machine counts as on mains; UPower that starts or stops later is followed too. Nothing waits
// for the bus: the first answer comes from the event loop, like every change.
#include <QObject>
#include <QVariantMap>
#include <functional>

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;

namespace tess {

class TPowerSource : public QObject {
  Q_OBJECT

 public:
  TPowerSource();
  ~TPowerSource() override;

  bool OnBattery() const { return onBattery_; }
  // Runs when OnBattery changes.
  std::function<void()> OnChange;

 private slots:
  void PropertiesChanged(const QString& interface, const QVariantMap& changed,
                         const QStringList& invalidated);

 private:
  void Ask();
  void Set(bool onBattery);

  QDBusServiceWatcher* watcher_ = nullptr;
  bool onBattery_ = false;
};

}  // namespace tess
