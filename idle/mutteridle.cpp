/*
 * Follows GNOME's idle monitor with two kinds of watch. The idle watch is added once in Open and
 * kept for the source's life. A user-active watch is asked for each time the idle watch fires, and
 * is dropped when it fires in turn. Both arrive as the monitor's WatchFired signal, are told apart
 * by watch id, and become OnIdle and OnActive. The monitor leaving the bus becomes OnLost.
 */
#include "idle/mutteridle.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

namespace tess {

namespace {

const QString kService = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString kPath = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
const QString kInterface = QStringLiteral("org.gnome.Mutter.IdleMonitor");
constexpr int kAnswerMs = 5000;

QDBusMessage Call(const QString& method) {
  return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

}  // namespace

std::unique_ptr<TMutterIdleSource> TMutterIdleSource::Open(std::chrono::milliseconds idleAfter) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // No bus or no monitor gives no source, and the caller tries another one.
  if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kService)) return nullptr;
  QDBusMessage add = Call(QStringLiteral("AddIdleWatch"));
  // The interval goes as milliseconds in an unsigned 64-bit integer, and the reply must be a
  // single unsigned 32-bit watch id.
  add << static_cast<qulonglong>(idleAfter.count());
  // This blocks for at most five seconds, and only here, at start.
  const QDBusMessage reply = bus.call(add, QDBus::Block, kAnswerMs);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("u"))
    return nullptr;
  std::unique_ptr<TMutterIdleSource> source(
      new TMutterIdleSource(reply.arguments().value(0).toUInt()));
  // The SLOT form hands over the whole message, so WatchFired checks its signature itself.
  bus.connect(kService, kPath, kInterface, QStringLiteral("WatchFired"), source.get(),
              SLOT(WatchFired(QDBusMessage)));
  auto* gone = new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForUnregistration,
                                       source.get());
  connect(gone, &QDBusServiceWatcher::serviceUnregistered, source.get(),
          &TMutterIdleSource::MonitorGone);
  return source;
}

TMutterIdleSource::~TMutterIdleSource() {
  // The request is sent without waiting for a reply, since the source is going away.
  QDBusMessage remove = Call(QStringLiteral("RemoveWatch"));
  remove << idleWatch_;
  QDBusConnection::sessionBus().send(remove);
}

void TMutterIdleSource::WatchFired(const QDBusMessage& message) {
  if (message.signature() != QLatin1String("u")) return;
  const uint32_t id = message.arguments().value(0).toUInt();
  if (id == idleWatch_) {
    // Each return to idle asks for a new active watch, because an active watch fires only once.
    AddActiveWatch();
    if (OnIdle) OnIdle();
  } else if (id != 0 && id == activeWatch_) {
    activeWatch_ = 0;  // an active watch fires once
    if (OnActive) OnActive();
  }
}

void TMutterIdleSource::AddActiveWatch() {
  auto* call =
      new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(
                                      Call(QStringLiteral("AddUserActiveWatch")), kAnswerMs),
                                  this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    const QDBusPendingReply<uint32_t> reply = *done;
    if (reply.isValid()) activeWatch_ = reply.value();
    done->deleteLater();
  });
}

void TMutterIdleSource::MonitorGone() {
  if (OnLost) OnLost("GNOME's idle monitor left the session bus");
}

}  // namespace tess
