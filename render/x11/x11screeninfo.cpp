/*
 * Asks the X server, over a given XCB connection, about the root's geometry, a window's position,
 * RandR's monitors and CRTC refresh rates, and the root's resource database, each with blocking
 * round trips. MonitorRectNamed's second form and KeysHeldDown use the process's shared connection
 * and the setup's first screen instead. Every query falls back to an empty rect, a null point, 0
 * or no keys where its reply is missing.
 */
#include "render/x11/x11screeninfo.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "render/x11/x11connection.h"
#include "render/x11/xcbreply.h"

namespace tess {

namespace {

QRect RectOf(int x, int y, int w, int h) {
  return QRect(x, y, w, h);
}

}  // namespace

QRect RootRect(xcb_connection_t* connection, uint32_t root) {
  const auto geometry =
      Own(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr));
  // The root always starts at (0,0). An empty QRect is returned when the geometry cannot be read.
  return geometry ? RectOf(0, 0, geometry->width, geometry->height) : QRect();
}

QPoint OriginOnRoot(xcb_connection_t* connection, uint32_t window, uint32_t root) {
  const auto at = Own(xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
  // Translates the window's (0,0). A failure gives (0,0) too, which cannot be told from a window
  // that really lies at the root's origin.
  return at ? QPoint(at->dst_x, at->dst_y) : QPoint();
}

QRect PrimaryMonitorRect(xcb_connection_t* connection, uint32_t root) {
  const auto monitors = Own(xcb_randr_get_monitors_reply(
      connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
  if (monitors && monitors->nMonitors > 0) {
    QRect first;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
         xcb_randr_monitor_info_next(&it)) {
      const xcb_randr_monitor_info_t* m = it.data;
      const QRect rect = RectOf(m->x, m->y, m->width, m->height);
      // A primary monitor wins at once. With A at (0,0) 1920x1080 and B at (1920,0) marked
      // primary, B's rect is returned; with neither marked, A's.
      if (m->primary) return rect;
      if (first.isNull()) first = rect;
    }
    // A first monitor of zero size gives way to the whole root.
    if (!first.isEmpty()) return first;
  }
  return RootRect(connection, root);
}

QRect MonitorRectNamed(xcb_connection_t* connection, uint32_t root, std::string_view name) {
  const auto monitors = Own(xcb_randr_get_monitors_reply(
      connection, xcb_randr_get_monitors(connection, root, 1), nullptr));
  if (!monitors) return {};
  // Every name asked at once: one round trip however many monitors there are.
  std::vector<std::pair<xcb_get_atom_name_cookie_t, QRect>> asked;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem;
       xcb_randr_monitor_info_next(&it)) {
    const xcb_randr_monitor_info_t* m = it.data;
    // Monitor names are atoms, so each one is a name request. All are sent before any reply is
    // read.
    asked.emplace_back(xcb_get_atom_name(connection, m->name),
                       RectOf(m->x, m->y, m->width, m->height));
  }
  QRect found;
  for (const auto& [cookie, rect] : asked) {
    const auto reply = Own(xcb_get_atom_name_reply(connection, cookie, nullptr));
    if (reply &&
        std::string_view(xcb_get_atom_name_name(reply.get()),
                         static_cast<size_t>(xcb_get_atom_name_name_length(reply.get()))) == name)
      found = rect;
  }
  return found;
}

QRect MonitorRectNamed(std::string_view name) {
  const auto connection = TX11Connection::Shared();
  if (!connection) return {};
  xcb_connection_t* c = connection->Xcb();
  // The first screen's root only.
  return MonitorRectNamed(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root, name);
}

double RefreshRateAt(xcb_connection_t* connection, uint32_t root, QPoint point) {
  const auto resources = Own(xcb_randr_get_screen_resources_current_reply(
      connection, xcb_randr_get_screen_resources_current(connection, root), nullptr));
  if (!resources) return 0;
  const xcb_randr_crtc_t* crtcs = xcb_randr_get_screen_resources_current_crtcs(resources.get());
  const xcb_randr_mode_info_t* modes =
      xcb_randr_get_screen_resources_current_modes(resources.get());
  const int modeCount = xcb_randr_get_screen_resources_current_modes_length(resources.get());
  double first = 0;
  // Each CRTC's info costs a round trip of its own, asked at the resources' config timestamp.
  for (int c = 0; c < xcb_randr_get_screen_resources_current_crtcs_length(resources.get()); ++c) {
    const auto crtc = Own(xcb_randr_get_crtc_info_reply(
        connection, xcb_randr_get_crtc_info(connection, crtcs[c], resources->config_timestamp),
        nullptr));
    if (!crtc || crtc->mode == XCB_NONE) continue;
    for (int m = 0; m < modeCount; ++m) {
      const xcb_randr_mode_info_t& mode = modes[m];
      // A CRTC with no mode is skipped, and so is a mode with zero totals: it would divide by
      // zero.
      if (mode.id != crtc->mode || mode.htotal == 0 || mode.vtotal == 0) continue;
      // Pixel clock over pixels per frame: 148500000 / (2200 × 1125) gives 60 Hz.
      const double hz = double(mode.dot_clock) / (double(mode.htotal) * mode.vtotal);
      if (RectOf(crtc->x, crtc->y, crtc->width, crtc->height).contains(point)) return hz;
      // A fallback for a point that lies on no CRTC: the first active rate found.
      if (first == 0) first = hz;
    }
  }
  return first;
}

int SelectRefreshChanges(xcb_connection_t* connection, uint32_t root) {
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(connection, &xcb_randr_id);
  // xcb_get_extension_data may itself wait for the server's answer on first use.
  if (randr == nullptr || !randr->present) return -1;
  // The server tells a client only of the changes its version knows: monitors came with 1.5.
  std::free(xcb_randr_query_version_reply(connection, xcb_randr_query_version(connection, 1, 5),
                                          nullptr));
  // Asked only after the version query, so the server sends events of version 1.5. The flush sends
  // the request, since no reply follows it.
  xcb_randr_select_input(connection, root,
                         XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE);
  xcb_flush(connection);
  return randr->first_event;
}

double XftDpi(xcb_connection_t* connection, uint32_t root) {
  const auto property = Own(xcb_get_property_reply(
      connection,
      xcb_get_property(connection, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 1 << 16),
      nullptr));
  if (!property) return 0;
  const std::string_view resources(
      static_cast<const char*>(xcb_get_property_value(property.get())),
      static_cast<size_t>(xcb_get_property_value_length(property.get())));
  constexpr std::string_view kName = "Xft.dpi:";
  for (size_t start = 0; start < resources.size();) {
    size_t end = resources.find('\n', start);
    if (end == std::string_view::npos) end = resources.size();
    const std::string_view line = resources.substr(start, end - start);
    // Only a line starting exactly with "Xft.dpi:" counts, and the first such line wins. strtod
    // skips leading blanks, so "Xft.dpi:\t192" gives 192; text that is not a number gives 0.
    if (line.starts_with(kName)) {
      const std::string value(line.substr(kName.size()));
      return std::strtod(value.c_str(), nullptr);
    }
    start = end + 1;
  }
  return 0;
}

std::bitset<256> KeysHeldDown() {
  std::bitset<256> held;
  const auto shared = TX11Connection::Shared();
  if (!shared) return held;
  xcb_connection_t* connection = shared->Xcb();
  if (auto* keymap = xcb_query_keymap_reply(connection, xcb_query_keymap(connection), nullptr)) {
    for (size_t code = 0; code < held.size(); ++code)
      held[code] = (keymap->keys[code / 8] >> (code % 8)) & 1;
    // The reply is owned here as a raw pointer, so it is freed by hand.
    std::free(keymap);
  }
  return held;
}

}  // namespace tess
