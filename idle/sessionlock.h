#pragma once
// What the desktop does to the session that the idle watcher must give way to: its lock screen
// showing (logind's LockedHint of our session, GNOME's screen shield), a lock or blank beginning
// (logind's Lock, GNOME's ActiveChanged(true)) and the machine going to sleep (PrepareForSleep).
// The system bus is greeted before it is used, so that one that never answers holds nothing up.
#include <QObject>
#include <functional>
#include <memory>
#include <string>

class QDBusMessage;

namespace tess {

class TBusGate;

class TSessionLock : public QObject {
  Q_OBJECT

 public:
  TSessionLock();
  ~TSessionLock() override;

  std::function<void(bool locked)> OnLocked;
  std::function<void(const std::string& why)> OnTakeOver;

 private slots:
  void SessionPropertiesChanged(const QDBusMessage& message);
  void SessionLock();
  void PrepareForSleep(const QDBusMessage& message);
  void ShieldChanged(const QDBusMessage& message);

 private:
  void FollowLogind();
  void FollowSession(const QString& path);
  void AskLockedHint();
  void FollowShield();

  QString sessionPath_;
  std::unique_ptr<TBusGate> gate_;
};

}  // namespace tess
