/*
 * Decides whether windows stacked above a background window hide it, and works the answer out
 * again only when something changed. Take marks the cached answer stale on property, map,
 * configure and destroy events, and Covered runs WorkOut only when it is stale. WorkOut sends all
 * its requests before it reads any reply. It gathers the window manager's stacking clients and the
 * root's children above ours, and hands their places and whether they fill a monitor to
 * CoveredFromAbove. followed_ keeps the clients already selected for events, and drops each one
 * once it leaves the list.
 */
#include "render/x11/x11stacking.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/display/visibility.h"
#include "render/x11/x11connection.h"
#include "render/x11/xcbreply.h"

namespace tess {

namespace {

// A window's place in root coordinates and its size, asked for together.
struct TPlaceCookies {
  xcb_get_geometry_cookie_t geometry;
  xcb_translate_coordinates_cookie_t place;
};

// Both requests are only sent here, so their replies can be read later while other requests are
// still in flight; translating (0,0) gives the window's top left corner in root coordinates.
TPlaceCookies AskPlace(xcb_connection_t* xcb, xcb_window_t window, xcb_window_t root) {
  return {xcb_get_geometry(xcb, window), xcb_translate_coordinates(xcb, window, root, 0, 0)};
}

// False when the window went away meanwhile.
bool TakePlace(xcb_connection_t* xcb, const TPlaceCookies& cookies, TWindowAbove& out) {
  auto geometry = Own(xcb_get_geometry_reply(xcb, cookies.geometry, nullptr));
  auto place = Own(xcb_translate_coordinates_reply(xcb, cookies.place, nullptr));
  // When either reply is missing, `out` is left as it was.
  if (!geometry || !place) return false;
  out.x = place->dst_x;
  out.y = place->dst_y;
  out.width = geometry->width;
  out.height = geometry->height;
  return true;
}

}  // namespace

// If the tree query fails, root_ stays XCB_NONE: no events are selected, and Covered keeps
// returning false.
TX11Stacking::TX11Stacking(TX11Connection& connection, uint32_t window)
    : connection_(connection), xcb_(connection.Xcb()), window_(window) {
  if (auto tree = Own(xcb_query_tree_reply(xcb_, xcb_query_tree(xcb_, window_), nullptr)))
    root_ = tree->root;
  // Each atom costs a round trip of its own; a failed reply gives XCB_NONE.
  stacking_ = Atom("_NET_CLIENT_LIST_STACKING");
  state_ = Atom("_NET_WM_STATE");
  fullscreen_ = Atom("_NET_WM_STATE_FULLSCREEN");
  maximizedVert_ = Atom("_NET_WM_STATE_MAXIMIZED_VERT");
  maximizedHorz_ = Atom("_NET_WM_STATE_MAXIMIZED_HORZ");
  hidden_ = Atom("_NET_WM_STATE_HIDDEN");
  // The list's changes, and the unmanaged windows' (and window frames') maps and moves.
  if (root_ != XCB_NONE)
    connection_.SelectEvents(root_,
                             XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY);
}

xcb_atom_t TX11Stacking::Atom(const char* name) const {
  const auto cookie = xcb_intern_atom(xcb_, 0, static_cast<uint16_t>(std::strlen(name)), name);
  auto reply = Own(xcb_intern_atom_reply(xcb_, cookie, nullptr));
  return reply ? reply->atom : XCB_NONE;
}

void TX11Stacking::Take(const xcb_generic_event_t& event) {
  // The mask clears the bit that marks events sent by SendEvent, so synthetic events count as
  // well.
  switch (event.response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY: {
      const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
      // Other properties, such as titles, do not change the answer.
      if (property.atom == stacking_ || property.atom == state_) stale_ = true;
      break;
    }
    // These come from the root's substructure and from followed clients, and any of them can
    // change the stacking, so they are not filtered by window.
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY:
    case XCB_CONFIGURE_NOTIFY:
    case XCB_DESTROY_NOTIFY:
      stale_ = true;
      break;
    default:
      break;
  }
}

xcb_window_t TX11Stacking::TopLevelOf(xcb_window_t window) const {
  // Climbs parents until the parent is the root, for at most 8 levels; a failed query returns the
  // window reached so far. Example: ours inside frame F, whose parent is the root, gives F.
  for (int depth = 0; depth < 8; ++depth) {  // frames nest a level or two
    auto tree = Own(xcb_query_tree_reply(xcb_, xcb_query_tree(xcb_, window), nullptr));
    if (!tree || tree->parent == root_ || tree->parent == XCB_NONE) break;
    window = tree->parent;
  }
  return window;
}

bool TX11Stacking::Covered() {
  // Without a root nothing is worked out, and covered_ keeps its last value.
  if (stale_ && root_ != XCB_NONE) {
    stale_ = false;
    covered_ = WorkOut();
  }
  return covered_;
}

bool TX11Stacking::WorkOut() {
  // The length is counted in 32-bit units, so at most 4096 window ids are read.
  const auto listCookie = xcb_get_property(xcb_, 0, root_, stacking_, XCB_ATOM_WINDOW, 0, 4096);
  const auto treeCookie = xcb_query_tree(xcb_, root_);
  const auto ownPlace = AskPlace(xcb_, window_, root_);
  auto list = Own(xcb_get_property_reply(xcb_, listCookie, nullptr));
  auto tree = Own(xcb_query_tree_reply(xcb_, treeCookie, nullptr));
  TWindowAbove own;
  // If our own window cannot be placed, it counts as not covered.
  if (!TakePlace(xcb_, ownPlace, own)) return false;

  std::vector<xcb_window_t> clients;
  if (list && list->format == 32) {
    const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
    // The value length is in bytes; at format 32 every 4 bytes make one window id.
    clients.assign(ids, ids + xcb_get_property_value_length(list.get()) / 4);
  }
  // The root's children from the bottom of the stack up: those above ours (the window itself,
  // or the frame a window manager put it in).
  std::vector<xcb_window_t> topLevels;
  if (tree) {
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    topLevels.assign(children, children + xcb_query_tree_children_length(tree.get()));
    // These are synchronous round trips, made after the replies above have been read.
    const xcb_window_t ours = TopLevelOf(window_);
    const auto at = std::find(topLevels.begin(), topLevels.end(), ours);
    // Keeps only what lies above ours: children [A, ours, B, C] leave [B, C]. If ours is not
    // found, every child is kept.
    if (at != topLevels.end()) topLevels.erase(topLevels.begin(), at + 1);
  }
  // Every question first, then every answer: one round trip however many windows there are.
  struct TAsked {
    xcb_window_t window;
    bool client;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_property_cookie_t state;
    TPlaceCookies place;
  };
  std::vector<TAsked> asked;
  // Clients that left the list are gone, or no longer managed: what was asked for them goes.
  std::erase_if(followed_, [&](uint32_t window) {
    const bool gone = std::find(clients.begin(), clients.end(), window) == clients.end();
    if (gone) connection_.ForgetWindow(window);
    return gone;
  });
  for (xcb_window_t client : clients) {
    if (client == window_) continue;
    // insert().second is true only the first time, so events are selected once for each client.
    if (followed_.insert(client).second)
      connection_.SelectEvents(client,
                               XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    asked.push_back({client, true, xcb_get_window_attributes(xcb_, client),
                     xcb_get_property(xcb_, 0, client, state_, XCB_ATOM_ATOM, 0, 64),
                     AskPlace(xcb_, client, root_)});
  }
  for (xcb_window_t top : topLevels) {
    if (top == window_) continue;
    // Non-clients get an empty state cookie, which is never read because `client` is false.
    asked.push_back(
        {top, false, xcb_get_window_attributes(xcb_, top), {}, AskPlace(xcb_, top, root_)});
  }

  std::vector<TWindowAbove> above;
  for (const TAsked& a : asked) {
    auto attributes = Own(xcb_get_window_attributes_reply(xcb_, a.attributes, nullptr));
    auto state = a.client ? Own(xcb_get_property_reply(xcb_, a.state, nullptr))
                          : Own<xcb_get_property_reply_t>(nullptr);
    TWindowAbove window;
    const bool placed = TakePlace(xcb_, a.place, window);
    // Windows that vanished, are not viewable, or are InputOnly and never drawn hide nothing.
    if (!attributes || !placed || attributes->map_state != XCB_MAP_STATE_VIEWABLE ||
        attributes->_class != XCB_WINDOW_CLASS_INPUT_OUTPUT)
      continue;
    if (!a.client) {
      above.push_back(window);  // a window (or a frame) over the whole monitor hides it
      continue;
    }
    bool fullscreen = false, vert = false, horz = false, hidden = false;
    if (state && state->format == 32) {
      const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.get()));
      for (int i = 0; i < xcb_get_property_value_length(state.get()) / 4; ++i) {
        fullscreen |= atoms[i] == fullscreen_;
        vert |= atoms[i] == maximizedVert_;
        horz |= atoms[i] == maximizedHorz_;
        hidden |= atoms[i] == hidden_;
      }
    }
    if (hidden) continue;
    // Maximized in only one direction does not fill: vert without horz gives false.
    window.fills = fullscreen || (vert && horz);
    above.push_back(window);
  }
  return CoveredFromAbove(above, own);
}

}  // namespace tess
