/*
 * Follows one window's visibility from VisibilityNotify, MapNotify and UnmapNotify events and from
 * DPMS power, and feeds each of them into a TVisibilityState. Open registers a listener on the
 * shared connection that passes each event to Take and, for a background window, to a TX11Stacking
 * as well. Update dispatches the waiting events, adds the stacking's answer, and returns the
 * state's current visibility.
 */
#include "render/x11/x11visibility.h"

#include <xcb/dpms.h>
#include <xcb/xcb.h>

#include <cstdlib>

#include "render/x11/x11connection.h"
#include "render/x11/x11stacking.h"

namespace tess {

namespace {

// DPMS power levels: on, standby, suspend, off.
constexpr uint16_t kDpmsModeOn = 0;

}  // namespace

TX11VisibilityWatch::TX11VisibilityWatch(std::shared_ptr<TX11Connection> connection,
                                         uint32_t window)
    : connection_(std::move(connection)),
      window_(window),
      state_([this] { return MonitorsOn(); }) {}

TX11VisibilityWatch::~TX11VisibilityWatch() {
  // The listener captured a raw pointer to this watch, so it has to go before the watch is freed.
  connection_->Forget(listener_);
}

std::unique_ptr<TX11VisibilityWatch> TX11VisibilityWatch::Open(uint32_t window,
                                                               std::function<void()> wake,
                                                               bool background) {
  auto connection = TX11Connection::Shared();
  if (!connection) return nullptr;
  xcb_connection_t* xcb = connection->Xcb();
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<TX11VisibilityWatch> watch(new TX11VisibilityWatch(connection, window));
  TX11VisibilityWatch* self = watch.get();
  if (background) watch->stacking_ = std::make_unique<TX11Stacking>(*connection, window);
  watch->listener_ = connection->Listen(
      [self](const xcb_generic_event_t& event) {
        self->Take(event);
        if (self->stacking_) self->stacking_->Take(event);
      },
      std::move(wake));
  const xcb_query_extension_reply_t* dpms = xcb_get_extension_data(xcb, &xcb_dpms_id);
  watch->hasDpms_ = dpms != nullptr && dpms->present;
  // Events first, then the state: a change between the two comes as an event.
  connection->SelectEvents(window,
                           XCB_EVENT_MASK_VISIBILITY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
  if (auto* attributes =
          xcb_get_window_attributes_reply(xcb, xcb_get_window_attributes(xcb, window), nullptr)) {
    // An unviewable window, which is mapped under an unmapped parent, also counts as mapped here.
    watch->state_.SetMapped(attributes->map_state != XCB_MAP_STATE_UNMAPPED);
    std::free(attributes);
  }
  return watch;
}

bool TX11VisibilityWatch::MonitorsOn() {
  if (!hasDpms_) return true;
  xcb_connection_t* xcb = connection_->Xcb();
  auto* info = xcb_dpms_info_reply(xcb, xcb_dpms_info(xcb), nullptr);
  // A failed query counts as on, the same as a server without DPMS.
  if (info == nullptr) return true;
  // With DPMS disabled the monitors never power down; otherwise only the on level counts, and
  // standby, suspend and off do not.
  const bool on = !info->state || info->power_level == kDpmsModeOn;
  std::free(info);
  return on;
}

void TX11VisibilityWatch::Take(const xcb_generic_event_t& event) {
  switch (event.response_type & 0x7F) {
    case XCB_VISIBILITY_NOTIFY: {
      const auto& visibility = reinterpret_cast<const xcb_visibility_notify_event_t&>(event);
      // The connection is shared, so visibility events of other windows arrive here too and are
      // ignored.
      if (visibility.window == window_)
        state_.SetFullyObscured(visibility.state == XCB_VISIBILITY_FULLY_OBSCURED);
      break;
    }
    case XCB_MAP_NOTIFY:
      if (reinterpret_cast<const xcb_map_notify_event_t&>(event).window == window_)
        state_.SetMapped(true);
      break;
    case XCB_UNMAP_NOTIFY:
      if (reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window == window_)
        state_.SetMapped(false);
      break;
    default:
      break;  // errors (a window that went away) are the presenter's to tell
  }
}

TVisibility TX11VisibilityWatch::Update() {
  // The monitors first: asking about them reads the connection, and events that come with the
  // answer are handed out below.
  state_.Current();
  connection_->Dispatch();
  if (stacking_) state_.SetCoveredFromAbove(stacking_->Covered());
  return state_.Current();
}

}  // namespace tess
