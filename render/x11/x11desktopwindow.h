#pragma once
// What makes an X window part of the desktop's background: whether the window manager running
// knows windows typed as the desktop's, and the properties that type one before it is mapped
// (the window manager reads them when it maps the window). Over the process's X connection.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <memory>

namespace tess {

// Whether a window manager runs (_NET_SUPPORTING_WM_CHECK names a live window) and names
// _NET_WM_WINDOW_TYPE_DESKTOP among what it supports (_NET_SUPPORTED). Started with the session,
// we may come before the window manager: where none is there yet, it is waited for up to
// `patience`.
bool WindowManagerKnowsDesktopWindows(std::chrono::milliseconds patience);

// Types `window`, not yet mapped, as a desktop window: beneath the others, on every workspace,
// left out of taskbars and pagers. Returns once the server has the properties.
void MarkAsDesktopWindow(uint32_t window);

// Keeps an unmanaged window beneath the others. No window manager stacks a window it does not
// manage, but one that starts later (or restarts, or replaces another) stacks its frames as it
// pleases, some of them beneath such a window, and every window it maps later with them. So
// whenever the root's children change, a mapped managed window (or frame) beneath `window` puts
// it to the bottom again. Unmanaged windows beneath it are left there: another monitor's
// wallpaper, or another program's, that would do the same.
class TX11Connection;

class TX11BottomKeeper {
 public:
  // Null where the display cannot be reached.
  static std::unique_ptr<TX11BottomKeeper> Start(uint32_t window);
  ~TX11BottomKeeper();
  TX11BottomKeeper(const TX11BottomKeeper&) = delete;
  TX11BottomKeeper& operator=(const TX11BottomKeeper&) = delete;

 private:
  TX11BottomKeeper(std::shared_ptr<TX11Connection> connection, uint32_t window, uint32_t root);
  void Take(const xcb_generic_event_t& event);
  // Puts the window to the bottom where a managed window lies beneath it.
  void KeepDown();

  std::shared_ptr<TX11Connection> connection_;
  uint32_t window_;
  uint32_t root_;
  int listener_ = 0;
  bool stale_ = true;
};

}  // namespace tess
