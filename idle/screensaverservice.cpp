/*
 * Serves org.freedesktop.ScreenSaver. Offer takes the name and exports this object at two paths.
 * Inhibit and UnInhibit keep a map from each cookie to the bus name that asked, and a service
 * watcher drops every request of a caller that leaves the bus. OnHeldChanged runs only when that
 * map turns from empty to filled, or back. GetActive, SetActive and GetActiveTime are passed on to
 * the TState callbacks.
 */
#include "idle/screensaverservice.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>

namespace tess {

namespace {

const QString kName = QStringLiteral("org.freedesktop.ScreenSaver");
// More requests than any desktop holds: a caller that asks without end is refused, not kept.
constexpr size_t kMostRequests = 4096;
// The interface's own path, and the shorter one that older programs (and KDE's) call.
const QString kPaths[] = {QStringLiteral("/org/freedesktop/ScreenSaver"),
                          QStringLiteral("/ScreenSaver")};

}  // namespace

TScreenSaverService::TScreenSaverService(TState state) : state_(std::move(state)) {}

TScreenSaverService::~TScreenSaverService() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  for (const QString& path : paths_)
    bus.unregisterObject(path);
}

bool TScreenSaverService::Offer() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  // Never queued behind an owner, never taking the name from one.
  const auto reply =
      bus.interface()->registerService(kName, QDBusConnectionInterface::DontQueueService,
                                       QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
    return false;
  // Only the paths that register are remembered, so the destructor unregisters just those.
  for (const QString& path : kPaths) {
    if (bus.registerObject(path, this,
                           QDBusConnection::ExportScriptableSlots |
                               QDBusConnection::ExportScriptableSignals |
                               QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals))
      paths_.insert(path);
  }
  // The watcher watches no name at first; each caller of Inhibit is added to it.
  callers_ = new QDBusServiceWatcher(this);
  callers_->setConnection(bus);
  callers_->setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  connect(callers_, &QDBusServiceWatcher::serviceUnregistered, this,
          &TScreenSaverService::CallerLeft);
  return true;
}

uint TScreenSaverService::Inhibit(const QString& application, const QString& reason) {
  // This is the sender's unique bus name. It is empty for a call made directly in this process,
  // and no caller leaving can drop such requests.
  const QString caller = calledFromDBus() ? message().service() : QString();
  // At 4096 held requests, a D-Bus caller gets a LimitsExceeded error and the cookie 0, which is
  // below the first cookie given out (1).
  if (requests_.size() >= kMostRequests) {
    if (calledFromDBus())
      sendErrorReply(QDBusError::LimitsExceeded, QStringLiteral("too many requests are held"));
    return 0;
  }
  const uint32_t cookie = nextCookie_++;
  const bool wasHeld = Held();
  requests_[cookie] = {caller, application};
  if (!caller.isEmpty()) callers_->addWatchedService(caller);
  // Only the first request reports; further requests while the screen is held say nothing.
  if (!wasHeld && OnHeldChanged)
    OnHeldChanged("held awake by " + application.toStdString() + ": " + reason.toStdString());
  return cookie;
}

void TScreenSaverService::UnInhibit(uint cookie) {
  // An unknown or already released cookie is ignored, and a direct call from this process may let
  // go of any request.
  const auto request = requests_.find(cookie);
  // Only its own caller lets a request go.
  if (request == requests_.end() ||
      (calledFromDBus() && request->second.caller != message().service()))
    return;
  requests_.erase(request);
  // This reports only when the last request goes.
  if (!Held() && OnHeldChanged) OnHeldChanged("released");
}

void TScreenSaverService::CallerLeft(const QString& caller) {
  callers_->removeWatchedService(caller);
  const bool wasHeld = Held();
  // All of the caller's requests go at once, however many there are.
  std::erase_if(requests_, [&](const auto& entry) { return entry.second.caller == caller; });
  if (wasHeld && !Held() && OnHeldChanged) OnHeldChanged("released: its caller left the bus");
}

bool TScreenSaverService::GetActive() {
  return state_.active();
}

// This always answers true; whether the saver starts is left to setActive.
bool TScreenSaverService::SetActive(bool active) {
  state_.setActive(active);
  return true;
}

uint TScreenSaverService::GetActiveTime() {
  return state_.activeSeconds();
}

}  // namespace tess
