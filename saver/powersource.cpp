#include "saver/powersource.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <chrono>
#include <cstdio>

#include "core/busprobe.h"
#include "saver/busgate.h"

namespace tess {

TFramesOnPower WallpaperFramesOnPower(const TSettings::TWallpaperKeys& keys, bool onBattery) {
  return {onBattery && keys.OnBattery == 0,
          onBattery && keys.OnBattery == 1 ? keys.MaxFps / 2.0 : keys.MaxFps};
}

namespace {

const QString kService = QStringLiteral("org.freedesktop.UPower");
const QString kPath = QStringLiteral("/org/freedesktop/UPower");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kOnBattery = QStringLiteral("OnBattery");
// PropertiesChanged(interface, changed properties, invalidated properties)
const QString kPropertiesChangedSignature = QStringLiteral("sa{sv}as");

// OnBattery is a boolean; a value of any other type counts as mains.
bool OnBatteryValue(const QVariant& value) {
  return value.typeId() == QMetaType::Bool && value.toBool();
}

}  // namespace

TPowerSource::TPowerSource()
    : gate_(std::make_unique<TBusGate>(
          SystemBusAddress(), [this] { Follow(); },
          [](const std::string& address) {
            std::fprintf(stderr,
                         "tessarine: the system bus (%s) gave no answer within %lld s: counted "
                         "as on mains\n",
                         address.c_str(), static_cast<long long>(kBusAnswerLimit.count()));
            std::fflush(stderr);
          })) {}

TPowerSource::~TPowerSource() = default;

void TPowerSource::Follow() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return;  // no system bus: mains
  // Taken as a whole message: its arguments are read only once their signature is known (an
  // owner of the name may send anything under the signal's name).
  bus.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
              SLOT(PropertiesChanged(QDBusMessage)));
  watcher_ = new QDBusServiceWatcher(
      kService, bus,
      QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
      this);
  connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { Ask(); });
  connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] { Set(false); });
  Ask();
}

void TPowerSource::Ask() {
  QDBusMessage get =
      QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
  get << kService << kOnBattery;
  auto* call = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(get), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    const QDBusMessage reply = done->reply();
    // No UPower (the bus says the name has no owner) is mains, as is any other error or an
    // answer of another type.
    const bool battery = reply.type() == QDBusMessage::ReplyMessage &&
                         reply.signature() == QLatin1String("v") &&
                         OnBatteryValue(reply.arguments().value(0).value<QDBusVariant>().variant());
    Set(battery);
    done->deleteLater();
  });
}

void TPowerSource::PropertiesChanged(const QDBusMessage& message) {
  // Anything else than the signal's own signature says nothing we can trust: mains.
  if (message.signature() != kPropertiesChangedSignature) {
    Set(false);
    return;
  }
  const QList<QVariant> arguments = message.arguments();
  if (arguments.value(0).toString() != kService) return;
  const auto changed = qdbus_cast<QVariantMap>(arguments.value(1));
  const auto invalidated = qdbus_cast<QStringList>(arguments.value(2));
  if (changed.contains(kOnBattery)) {
    Set(OnBatteryValue(changed.value(kOnBattery)));
  } else if (invalidated.contains(kOnBattery)) {
    Ask();
  }
}

void TPowerSource::Set(bool onBattery) {
  if (onBattery == onBattery_) return;
  onBattery_ = onBattery;
  if (OnChange) OnChange();
}

}  // namespace tess
