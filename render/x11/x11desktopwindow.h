#pragma once
// What makes an X window part of the desktop's background: whether the window manager running
// knows windows typed as the desktop's, and the properties that type one before it is mapped
// (the window manager reads them when it maps the window). Over the process's X connection.
#include <chrono>
#include <cstdint>

namespace tess {

// Whether a window manager runs (_NET_SUPPORTING_WM_CHECK names a live window) and names
// _NET_WM_WINDOW_TYPE_DESKTOP among what it supports (_NET_SUPPORTED). Started with the session,
// we may come before the window manager: where none is there yet, it is waited for up to
// `patience`.
bool WindowManagerKnowsDesktopWindows(std::chrono::milliseconds patience);

// Types `window`, not yet mapped, as a desktop window: beneath the others, on every workspace,
// left out of taskbars and pagers. Returns once the server has the properties.
void MarkAsDesktopWindow(uint32_t window);

}  // namespace tess
