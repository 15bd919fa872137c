#pragma once
// Whether other windows hide a background window (the wallpaper's), from what the window manager
// and the server tell of the windows above it: under a compositing manager every window is
// "unobscured" to X, so VisibilityNotify never says so. A client of the window manager's stacking
// list (_NET_CLIENT_LIST_STACKING) that is mapped, not hidden and full screen or maximized
// (_NET_WM_STATE) hides the monitor it stands on; any window above ours in the stack (a
// locker's, a frame) hides every monitor it covers whole. Followed through property, map and
// configure events, and worked out again only after some came.
#include <xcb/xcb.h>

#include <cstdint>
#include <set>

namespace tess {

class TX11Connection;

class TX11Stacking {
 public:
  // Follows the windows above `window` (on the root of its screen) over `connection`, whose
  // events must reach Take.
  TX11Stacking(TX11Connection& connection, uint32_t window);

  void Take(const xcb_generic_event_t& event);
  // Whether the window is hidden, as far as the events so far tell.
  bool Covered();

 private:
  bool WorkOut();
  // The root's child that holds `window` (itself, or a window manager's frame).
  xcb_window_t TopLevelOf(xcb_window_t window) const;
  xcb_atom_t Atom(const char* name) const;

  TX11Connection& connection_;
  xcb_connection_t* xcb_;
  uint32_t window_;
  xcb_window_t root_ = XCB_NONE;
  xcb_atom_t stacking_, state_, fullscreen_, maximizedVert_, maximizedHorz_, hidden_;
  std::set<uint32_t> followed_;  // clients whose state and place we get events of
  bool stale_ = true;
  bool covered_ = false;
};

}  // namespace tess
