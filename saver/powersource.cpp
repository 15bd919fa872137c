#include "saver/powersource.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace tess {

namespace {

const QString kService = QStringLiteral("org.freedesktop.UPower");
const QString kPath = QStringLiteral("/org/freedesktop/UPower");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kOnBattery = QStringLiteral("OnBattery");

}  // namespace

TPowerSource::TPowerSource() {
  QDBusConnection bus = QDBusConnection::systemBus();
  if (!bus.isConnected()) return;  // no system bus: mains
  bus.connect(kService, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
              SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
  watcher_ = new QDBusServiceWatcher(
      kService, bus,
      QDBusServiceWatcher::WatchForRegistration | QDBusServiceWatcher::WatchForUnregistration,
      this);
  connect(watcher_, &QDBusServiceWatcher::serviceRegistered, this, [this] { Ask(); });
  connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] { Set(false); });
  Ask();
}

TPowerSource::~TPowerSource() = default;

void TPowerSource::Ask() {
  QDBusMessage get =
      QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
  get << kService << kOnBattery;
  auto* call = new QDBusPendingCallWatcher(QDBusConnection::systemBus().asyncCall(get), this);
  connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
    const QDBusPendingReply<QDBusVariant> reply = *done;
    // No UPower (the bus says the name has no owner) is mains, as is any other error.
    Set(!reply.isError() && reply.value().variant().toBool());
    done->deleteLater();
  });
}

void TPowerSource::PropertiesChanged(const QString& interface, const QVariantMap& changed,
                                     const QStringList& invalidated) {
  if (interface != kService) return;
  if (changed.contains(kOnBattery)) {
    Set(changed.value(kOnBattery).toBool());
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
