/*
 * Follows two buses. On the system bus, once the gate lets it through, logind is asked for this
 * process's session. That session's LockedHint and Lock signal are then followed, along with the
 * manager's PrepareForSleep. On the session bus, GNOME's screen shield is followed from the start.
 * Every query goes through CallThen, so nothing here waits on a reply. What is learnt leaves
 * through OnLocked, for a lock screen showing or gone, and through OnTakeOver, for a lock, shield
 * or sleep beginning.
 */
#include "idle/sessionlock.h"

#include <unistd.h>

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <cstdio>
#include <cstdlib>

#include "core/busprobe.h"
#include "saver/busgate.h"

namespace tess {

namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kShield = QStringLiteral("org.gnome.ScreenSaver");
const QString kShieldPath = QStringLiteral("/org/gnome/ScreenSaver");
constexpr int kAnswerMs = 5000;

// Runs `done` with the reply of `call` on `bus`, from the event loop.
template <typename Done>
void CallThen(QObject* owner, const QDBusConnection& bus, const QDBusMessage& call, Done done) {
  // The watcher is parented to the owner, so a pending call goes away with it, and the
  // connection's context object does the same for the lambda. Errors and timeouts reach done too,
  // which checks the reply's type.
  auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerMs), owner);
  QObject::connect(pending, &QDBusPendingCallWatcher::finished, owner,
                   [done](QDBusPendingCallWatcher* finished) {
                     done(finished->reply());
                     finished->deleteLater();
                   });
}

bool BooleanArgument(const QDBusMessage& message, bool& value) {
  // Anything but a single boolean is refused, and value is left untouched.
  if (message.signature() != QLatin1String("b")) return false;
  value = message.arguments().value(0).toBool();
  return true;
}

}  // namespace

TSessionLock::TSessionLock() {
  // FollowLogind runs from the gate's first callback. The second callback only prints a message
  // naming the address, and the lock is then not followed on the system bus.
  gate_ = std::make_unique<TBusGate>(
      SystemBusAddress(), [this] { FollowLogind(); },
      [](const std::string& address) {
        std::fprintf(stderr,
                     "tessarine: the system bus (%s) gave no "
                     "answer: the session's lock is not followed\n",
                     address.c_str());
        std::fflush(stderr);
      });
  // The session bus is used at once, without the gate.
  FollowShield();
}

TSessionLock::~TSessionLock() = default;

void TSessionLock::FollowLogind() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return;
  bus.connect(kLogin, kManagerPath, kManager, QStringLiteral("PrepareForSleep"), this,
              SLOT(PrepareForSleep(QDBusMessage)));
  // Our session: the one this process belongs to, else the one the environment names.
  QDBusMessage byPid = QDBusMessage::createMethodCall(kLogin, kManagerPath, kManager,
                                                      QStringLiteral("GetSessionByPID"));
  // logind's method takes the process id as an unsigned 32-bit integer.
  byPid << static_cast<uint32_t>(::getpid());
  CallThen(this, bus, byPid, [this, bus](const QDBusMessage& reply) {
    if (reply.type() == QDBusMessage::ReplyMessage && reply.signature() == QLatin1String("o")) {
      FollowSession(reply.arguments().value(0).value<QDBusObjectPath>().path());
      return;
    }
    // An error from GetSessionByPID falls back on the session id the environment names; with no
    // id, or an empty one, the session is not followed.
    const char* id = std::getenv("XDG_SESSION_ID");
    if (id == nullptr || *id == '\0') return;
    QDBusMessage byId = QDBusMessage::createMethodCall(kLogin, kManagerPath, kManager,
                                                       QStringLiteral("GetSession"));
    byId << QString::fromLocal8Bit(id);
    CallThen(this, bus, byId, [this](const QDBusMessage& named) {
      if (named.type() == QDBusMessage::ReplyMessage && named.signature() == QLatin1String("o"))
        FollowSession(named.arguments().value(0).value<QDBusObjectPath>().path());
    });
  });
}

void TSessionLock::FollowSession(const QString& path) {
  // The path is kept for AskLockedHint, which runs again each time the hint is invalidated.
  sessionPath_ = path;
  QDBusConnection bus = QDBusConnection::systemBus();
  bus.connect(kLogin, path, kProperties, QStringLiteral("PropertiesChanged"), this,
              SLOT(SessionPropertiesChanged(QDBusMessage)));
  bus.connect(kLogin, path, kSession, QStringLiteral("Lock"), this, SLOT(SessionLock()));
  // The hint is asked for after subscribing, so a change between the two steps is not lost.
  AskLockedHint();
}

void TSessionLock::AskLockedHint() {
  QDBusMessage get =
      QDBusMessage::createMethodCall(kLogin, sessionPath_, kProperties, QStringLiteral("Get"));
  // Properties.Get takes the interface and the property name, and answers with a variant; only a
  // boolean inside it is passed on.
  get << kSession << QStringLiteral("LockedHint");
  CallThen(this, QDBusConnection::systemBus(), get, [this](const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("v"))
      return;
    const QVariant value = reply.arguments().value(0).value<QDBusVariant>().variant();
    if (value.typeId() == QMetaType::Bool && OnLocked) OnLocked(value.toBool());
  });
}

void TSessionLock::SessionPropertiesChanged(const QDBusMessage& message) {
  // PropertiesChanged carries the interface's name, the changed values, and the names whose new
  // values were left out.
  if (message.signature() != QLatin1String("sa{sv}as")) return;
  const QList<QVariant> arguments = message.arguments();
  if (arguments.value(0).toString() != kSession) return;
  const auto changed = qdbus_cast<QVariantMap>(arguments.value(1));
  const auto invalidated = qdbus_cast<QStringList>(arguments.value(2));
  const QString hint = QStringLiteral("LockedHint");
  if (changed.contains(hint) && changed.value(hint).typeId() == QMetaType::Bool) {
    if (OnLocked) OnLocked(changed.value(hint).toBool());
  } else if (invalidated.contains(hint)) {
    AskLockedHint();
  }
}

void TSessionLock::SessionLock() {
  // logind's Lock signal asks the session to lock now, and it is passed on as a takeover.
  if (OnTakeOver) OnTakeOver("the session locks");
}

void TSessionLock::PrepareForSleep(const QDBusMessage& message) {
  bool sleeping = false;
  // PrepareForSleep(false) comes after waking and is ignored.
  if (BooleanArgument(message, sleeping) && sleeping && OnTakeOver)
    OnTakeOver("the machine goes to sleep");
}

void TSessionLock::FollowShield() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  bus.connect(kShield, kShieldPath, kShield, QStringLiteral("ActiveChanged"), this,
              SLOT(ShieldChanged(QDBusMessage)));
  QDBusMessage get =
      QDBusMessage::createMethodCall(kShield, kShieldPath, kShield, QStringLiteral("GetActive"));
  CallThen(this, bus, get, [this](const QDBusMessage& reply) {
    bool active = false;
    // At start, only a shield that is already up is reported; a shield that is down reports
    // nothing.
    if (reply.type() == QDBusMessage::ReplyMessage && BooleanArgument(reply, active) && active &&
        OnLocked)
      OnLocked(true);
  });
}

void TSessionLock::ShieldChanged(const QDBusMessage& message) {
  bool active = false;
  if (!BooleanArgument(message, active)) return;
  // OnTakeOver runs before OnLocked. A shield going down only reports the lock as gone.
  if (active && OnTakeOver) OnTakeOver("the desktop's screen shield comes up");
  if (OnLocked) OnLocked(active);
}

}  // namespace tess
