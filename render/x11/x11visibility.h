#pragma once
// Follows one X window's visibility over the process's X connection, so that it works alike for our
// windows and for a window a screen-saver daemon owns: VisibilityNotify says when the window is
// fully covered, MapNotify and UnmapNotify when it is shown or taken away (a minimised window is
// unmapped), and the DPMS extension whether the monitors are powered (asked, as it has no
// events; a server without it counts as on). A compositing manager keeps every window
// "unobscured": a background window then also follows the stacking of the windows above it
// (x11stacking.h).
#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "render/display/visibility.h"

namespace tess {

class TX11Connection;
class TX11Stacking;

class TX11VisibilityWatch {
 public:
  // Null when the display cannot be reached. `wake` is called from the event loop when events
  // came in: Update then.
  // `background`: the window lies beneath all others (the wallpaper's).
  static std::unique_ptr<TX11VisibilityWatch> Open(uint32_t window, std::function<void()> wake,
                                                   bool background = false);
  ~TX11VisibilityWatch();
  TX11VisibilityWatch(const TX11VisibilityWatch&) = delete;
  TX11VisibilityWatch& operator=(const TX11VisibilityWatch&) = delete;

  // Takes in the events that wait and tells the visibility now.
  TVisibility Update();
  // What the Qt window of a platform tells besides (exposure).
  TVisibilityState& State() { return state_; }

 private:
  TX11VisibilityWatch(std::shared_ptr<TX11Connection> connection, uint32_t window);
  bool MonitorsOn();
  void Take(const xcb_generic_event_t& event);

  std::shared_ptr<TX11Connection> connection_;
  int listener_ = 0;
  uint32_t window_;
  bool hasDpms_ = false;
  TVisibilityState state_;
  std::unique_ptr<TX11Stacking> stacking_;
};

}  // namespace tess
