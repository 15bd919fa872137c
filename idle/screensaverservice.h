#pragma once
// org.freedesktop.ScreenSaver for sessions where nobody else offers it (sway, a bare X11
// session): video players and browsers ask it to keep the screen awake (Inhibit), and the
// watcher starts no saver while any such request is held. A request ends with UnInhibit or when
// its caller leaves the bus. GNOME and Plasma offer the interface themselves and fold the requests
// into their idle time.
#include <QDBusContext>
#include <QObject>
#include <functional>
#include <map>
#include <set>
#include <string>

class QDBusServiceWatcher;

namespace tess {

class TScreenSaverService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

 public:
  // Whether the saver runs now, and since when (seconds), for GetActive and GetActiveTime. (The
  // slots name their types as Qt's D-Bus knows them: uint, not uint32_t.)
  struct TState {
    std::function<bool()> active;
    std::function<uint32_t()> activeSeconds;
    std::function<void(bool)> setActive;
  };
  explicit TScreenSaverService(TState state);
  ~TScreenSaverService() override;

  // Takes the name on the session bus, where nobody holds it; false where somebody does.
  bool Offer();
  bool Held() const { return !requests_.empty(); }
  // Runs when Held changes, with a line for the statistics.
  std::function<void(const std::string& what)> OnHeldChanged;
  void SayActive(bool active) { emit ActiveChanged(active); }

 public slots:
  uint Inhibit(const QString& application, const QString& reason);
  void UnInhibit(uint cookie);
  bool GetActive();
  bool SetActive(bool active);
  uint GetActiveTime();

 signals:
  void ActiveChanged(bool active);

 private:
  struct TRequest {
    QString caller;
    QString application;
  };
  void CallerLeft(const QString& caller);

  TState state_;
  std::map<uint32_t, TRequest> requests_;
  uint32_t nextCookie_ = 1;
  QDBusServiceWatcher* callers_ = nullptr;
  std::set<QString> paths_;
};

}  // namespace tess
