/*
 * Checks whether the running window manager supports desktop-typed windows, types a window as one
 * before it is mapped, and keeps an unmanaged window at the bottom of the stack, all over the
 * shared connection. The keeper registers one listener: its event handler only marks the stacking
 * stale when the root's children change, and its wake handler, run later from the event loop, does
 * the actual querying and restacking. Restacking is thus done once per batch of events, never
 * inside a dispatch.
 */
#include "render/x11/x11desktopwindow.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <thread>
#include <vector>

#include "render/x11/x11connection.h"
#include "render/x11/xcbreply.h"

namespace tess {

namespace {

// The 0 is only_if_exists off: the server makes the atom if nobody has yet. NONE where no reply
// came (an error, or a broken connection).
xcb_atom_t Atom(xcb_connection_t* c, std::string_view name) {
  const auto reply = Own(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of `property` on `window`; none where it is unset.
std::vector<uint32_t> Values(xcb_connection_t* c, uint32_t window, xcb_atom_t property,
                             xcb_atom_t type) {
  // Any type asked for from offset 0. Data of format 8 or 16 gives none, like an unset property.
  const auto reply = Own(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr));
  if (!reply || reply->format != 32) return {};
  const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  // The value length is in bytes: 8 bytes give two values.
  return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

// Only the setup's first screen is looked at.
uint32_t RootOf(xcb_connection_t* c) {
  return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

}  // namespace

// One look is always made, even with a patience of zero: the deadline is tested only after the
// check. Without a live check window, `supported` stays empty and the answer is false.
bool WindowManagerKnowsDesktopWindows(std::chrono::milliseconds patience) {
  const auto connection = TX11Connection::Shared();
  if (!connection) return false;
  xcb_connection_t* c = connection->Xcb();
  const uint32_t root = RootOf(c);
  const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
  const xcb_atom_t supportedAtom = Atom(c, "_NET_SUPPORTED");
  const xcb_atom_t any = XCB_GET_PROPERTY_TYPE_ANY;
  const auto giveUp = std::chrono::steady_clock::now() + patience;
  std::vector<uint32_t> supported;
  for (;;) {
    // A window manager that ended leaves its _NET_SUPPORTED behind: its check window tells.
    const std::vector<uint32_t> named = Values(c, root, check, any);
    // The root names W, and W must name itself: Values on a destroyed window is empty, so the
    // comparison fails and a stale _NET_SUPPORTED is never read.
    if (!named.empty() && Values(c, named.front(), check, any) == named)
      supported = Values(c, root, supportedAtom, XCB_ATOM_ATOM);
    if (!supported.empty() || std::chrono::steady_clock::now() >= giveUp) break;
    // The next look comes after 100 ms. A window manager that shows up within `patience` is found
    // within about that much more.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const xcb_atom_t desktop = Atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
  return std::find(supported.begin(), supported.end(), desktop) != supported.end();
}

// Each property is replaced outright (REPLACE), in 32-bit items.
void MarkAsDesktopWindow(uint32_t window) {
  const auto connection = TX11Connection::Shared();
  if (!connection) return;
  xcb_connection_t* c = connection->Xcb();
  const auto set = [c, window](xcb_atom_t property, xcb_atom_t type,
                               const std::vector<uint32_t>& values) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, 32,
                        static_cast<uint32_t>(values.size()), values.data());
  };
  set(Atom(c, "_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, {Atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP")});
  set(Atom(c, "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, {0xFFFFFFFFu});  // every workspace
  // Qt adds its own states to these when it maps the window (below, for a window kept at the
  // bottom), and keeps ours.
  set(Atom(c, "_NET_WM_STATE"), XCB_ATOM_ATOM,
      {Atom(c, "_NET_WM_STATE_BELOW"), Atom(c, "_NET_WM_STATE_STICKY"),
       Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), Atom(c, "_NET_WM_STATE_SKIP_PAGER")});
  // Qt maps the window over its own connection: ours must have reached the server first.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

TX11BottomKeeper::TX11BottomKeeper(std::shared_ptr<TX11Connection> connection, uint32_t window,
                                   uint32_t root)
    : connection_(std::move(connection)), window_(window), root_(root) {}

// The listener's handlers hold a raw pointer to this keeper, so Forget must come before it goes.
// connection_ is destroyed only after this body, so the connection is still there to forget it.
TX11BottomKeeper::~TX11BottomKeeper() {
  connection_->Forget(listener_);
}

// Waking comes through the connection's socket notifier, which exists only where a
// QCoreApplication does. stale_ starts true, so the KeepDown here always makes the first check.
std::unique_ptr<TX11BottomKeeper> TX11BottomKeeper::Start(uint32_t window) {
  auto connection = TX11Connection::Shared();
  if (!connection) return nullptr;
  const uint32_t root = RootOf(connection->Xcb());
  std::unique_ptr<TX11BottomKeeper> keeper(new TX11BottomKeeper(connection, window, root));
  TX11BottomKeeper* self = keeper.get();
  keeper->listener_ = connection->Listen([self](const xcb_generic_event_t& e) { self->Take(e); },
                                         [self] { self->KeepDown(); });
  connection->SelectEvents(root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
  keeper->KeepDown();
  return keeper;
}

void TX11BottomKeeper::Take(const xcb_generic_event_t& event) {
  // The mask drops the bit that marks an event sent by another client, so sent events count too.
  // Errors (type 0) and all other events are ignored.
  switch (event.response_type & 0x7F) {
    case XCB_CONFIGURE_NOTIFY:  // restacked (or moved)
    case XCB_MAP_NOTIFY:
    case XCB_REPARENT_NOTIFY:  // a window manager framing the windows it found
    case XCB_CIRCULATE_NOTIFY:
      stale_ = true;
      break;
    default:
      break;
  }
}

void TX11BottomKeeper::KeepDown() {
  if (!stale_) return;
  // Cleared before the query: if the query fails, nothing is retried until the next change comes
  // in.
  stale_ = false;
  xcb_connection_t* c = connection_->Xcb();
  const auto tree = Own(xcb_query_tree_reply(c, xcb_query_tree(c, root_), nullptr));
  if (!tree) return;
  // The root's children from the bottom of the stack up, to ours.
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  // Every request is sent before any reply is read: one round trip for all the windows beneath. If
  // `window_` is not among the root's children, every child is asked about.
  std::vector<xcb_get_window_attributes_cookie_t> beneath;
  for (int i = 0; i < count && children[i] != window_; ++i)
    beneath.push_back(xcb_get_window_attributes(c, children[i]));
  bool managedBeneath = false;
  // There is no break: each cookie's reply is still read once a managed window has been found.
  for (const auto cookie : beneath) {
    const auto attributes = Own(xcb_get_window_attributes_reply(c, cookie, nullptr));
    managedBeneath =
        managedBeneath ||
        (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE &&
         !attributes->override_redirect && attributes->_class == XCB_WINDOW_CLASS_INPUT_OUTPUT);
  }
  if (!managedBeneath) return;
  const uint32_t below = XCB_STACK_MODE_BELOW;
  // BELOW without a sibling puts the window at the very bottom. The flush is needed because no
  // reply follows to send the request.
  xcb_configure_window(c, window_, XCB_CONFIG_WINDOW_STACK_MODE, &below);
  xcb_flush(c);
}

}  // namespace tess
