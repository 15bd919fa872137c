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

xcb_atom_t Atom(xcb_connection_t* c, std::string_view name) {
  const auto reply = Own(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(name.size()), name.data()), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The 32-bit values of `property` on `window`; none where it is unset.
std::vector<uint32_t> Values(xcb_connection_t* c, uint32_t window, xcb_atom_t property,
                             xcb_atom_t type) {
  const auto reply = Own(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), nullptr));
  if (!reply || reply->format != 32) return {};
  const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
  return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

uint32_t RootOf(xcb_connection_t* c) {
  return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

}  // namespace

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
    if (!named.empty() && Values(c, named.front(), check, any) == named)
      supported = Values(c, root, supportedAtom, XCB_ATOM_ATOM);
    if (!supported.empty() || std::chrono::steady_clock::now() >= giveUp) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  const xcb_atom_t desktop = Atom(c, "_NET_WM_WINDOW_TYPE_DESKTOP");
  return std::find(supported.begin(), supported.end(), desktop) != supported.end();
}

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

}  // namespace tess
