/*
 * Opens a watch on the shared connection: it asks for RandR's screen and CRTC notifications and
 * the root's structure events. Its listener's event handler only latches `changed_` on a matching
 * event. The wake handler, run from the event loop after a batch of events, clears the latch and
 * calls `changed` once. The destructor forgets the listener, whose handlers hold a raw pointer to
 * the watch.
 */
#include "render/x11/x11monitorwatch.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include "render/x11/x11connection.h"
#include "render/x11/x11screeninfo.h"

namespace tess {

TX11MonitorWatch::TX11MonitorWatch(std::shared_ptr<TX11Connection> connection)
    : connection_(std::move(connection)) {}

TX11MonitorWatch::~TX11MonitorWatch() {
  connection_->Forget(listener_);
}

std::unique_ptr<TX11MonitorWatch> TX11MonitorWatch::Open(std::function<void()> changed) {
  auto connection = TX11Connection::Shared();
  if (!connection) return nullptr;
  xcb_connection_t* c = connection->Xcb();
  const uint32_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  std::unique_ptr<TX11MonitorWatch> watch(new TX11MonitorWatch(connection));
  watch->root_ = root;
  // At -1 (no RandR) only the root's ConfigureNotify counts.
  watch->firstEvent_ = SelectRefreshChanges(c, root);
  // A monitor made or taken away (xrandr --setmonitor) comes as no RandR event, only as the
  // root window's ConfigureNotify.
  connection->SelectEvents(root, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
  TX11MonitorWatch* self = watch.get();
  watch->listener_ = connection->Listen(
      [self](const xcb_generic_event_t& event) {
        const int type = event.response_type & 0x7F;
        const int randr = self->firstEvent_;
        // Once true, it stays true until the wake handler clears it. ConfigureNotify of other
        // windows fails the root test. The cast is read only once the type is known to be
        // ConfigureNotify.
        self->changed_ =
            self->changed_ ||
            (type == XCB_CONFIGURE_NOTIFY &&
             reinterpret_cast<const xcb_configure_notify_event_t&>(event).window == self->root_) ||
            (randr >= 0 &&
             (type == randr + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == randr + XCB_RANDR_NOTIFY));
      },
      [self, changed = std::move(changed)] {
        // Several changes between two wakes give one call. A wake brought on by unrelated events
        // does nothing.
        if (!self->changed_) return;
        self->changed_ = false;
        changed();
      });
  return watch;
}

}  // namespace tess
