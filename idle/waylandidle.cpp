/*
 * Reads the compositor's idle notifications over a Wayland connection of its own, separate from
 * any connection Qt holds. Open connects, and Start binds the seat and the notifier from the
 * registry in one round trip. Start then asks for one notification with the idle time and hands
 * the display's socket to a QSocketNotifier. From then on, each time the socket is readable the
 * queued events are dispatched, and the listeners turn them into Idled and Resumed.
 */
#include "idle/waylandidle.h"

#include <wayland-client.h>

#include <QSocketNotifier>
#include <cstring>

#include "ext-idle-notify-v1-client-protocol.h"

namespace tess {

namespace {

void OnGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
              uint32_t version) {
  // This runs during Start's round trip, once for each global the compositor announces.
  static_cast<TWaylandIdleSource*>(data)->Global(registry, name, interface, version);
}
void OnGlobalRemove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kRegistryListener{OnGlobal, OnGlobalRemove};

void OnIdled(void* data, ext_idle_notification_v1*) {
  static_cast<TWaylandIdleSource*>(data)->Idled();
}
void OnResumed(void* data, ext_idle_notification_v1*) {
  static_cast<TWaylandIdleSource*>(data)->Resumed();
}
const ext_idle_notification_v1_listener kNotificationListener{OnIdled, OnResumed};

}  // namespace

std::unique_ptr<TWaylandIdleSource> TWaylandIdleSource::Open(std::chrono::milliseconds idleAfter) {
  // A null name connects where WAYLAND_DISPLAY points, or to the default socket.
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return nullptr;
  std::unique_ptr<TWaylandIdleSource> source(new TWaylandIdleSource(display));
  // On failure, the source's destructor frees whatever Start bound and closes the connection.
  if (!source->Start(idleAfter)) return nullptr;
  return source;
}

bool TWaylandIdleSource::Start(std::chrono::milliseconds idleAfter) {
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  // The round trip returns only after every global has been announced, so both pointers are final
  // here.
  if (wl_display_roundtrip(display_) < 0 || seat_ == nullptr || notifier_ == nullptr) return false;
  notification_ = ext_idle_notifier_v1_get_idle_notification(
      notifier_, static_cast<uint32_t>(idleAfter.count()), seat_);
  ext_idle_notification_v1_add_listener(notification_, &kNotificationListener, this);
  // The request sits in the client's buffer until it is flushed.
  if (wl_display_flush(display_) < 0) return false;
  readable_ = std::make_unique<QSocketNotifier>(wl_display_get_fd(display_), QSocketNotifier::Read);
  connect(readable_.get(), &QSocketNotifier::activated, this, [this] { Dispatch(); });
  return true;
}

TWaylandIdleSource::~TWaylandIdleSource() {
  // The notifier goes first, so no dispatch runs on a display that is being torn down.
  readable_.reset();
  if (notification_ != nullptr) ext_idle_notification_v1_destroy(notification_);
  if (notifier_ != nullptr) ext_idle_notifier_v1_destroy(notifier_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

void TWaylandIdleSource::Global(wl_registry* registry, uint32_t name, const char* interface,
                                uint32_t version) {
  // The first seat: the one a desktop's user sits at.
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && seat_ == nullptr) {
    // Later seats are left unbound.
    seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0) {
    notifier_ = static_cast<ext_idle_notifier_v1*>(
        wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
  }
  (void)version;
}

void TWaylandIdleSource::Idled() {
  if (OnIdle) OnIdle();
}

void TWaylandIdleSource::Resumed() {
  if (OnActive) OnActive();
}

void TWaylandIdleSource::Dispatch() {
  if (wl_display_dispatch(display_) < 0) {
    // A closed display leaves the socket readable, so the notifier is disabled to stop it firing
    // again and again.
    readable_->setEnabled(false);
    if (OnLost) OnLost("the Wayland display closed");
    return;
  }
  // Sends any requests left in the buffer.
  wl_display_flush(display_);
}

}  // namespace tess
