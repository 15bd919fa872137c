#pragma once
// Starting the GUI layer: the platform each run mode takes (X11 where there is an X display,
// Wayland's own where its compositor offers the layers we need, none inside a daemon's window),
// session buses and displays that never answer passed over or refused within a limit, one clear
// line and status 1 where no display can be had, the program's name and translation, and the
// termination signals ending its loop.
#include <QApplication>
#include <memory>

namespace tess {

enum class TGuiRole {
  kWindows,         // the saver's own windows, the dialog, or none
  kWallpaper,       // the wallpaper's X11 windows
  kWallpaperLayer,  // the wallpaper in the Wayland compositor's background layer
  kDaemonWindow,    // no window of our own: frames go into a daemon's X window
};

// The application object, or the end of the process with one line where the display cannot be
// had.
std::unique_ptr<QApplication> StartGui(int& argc, char** argv, TGuiRole role);

// Whether the Wayland compositor offers the wlr layer shell (and this build can use it).
bool WaylandLayerShellOffered();

// A session bus that is missing is marked as not to be had (the GUI layer would otherwise have
// one launched that outlives us), and one that never answers is left alone after a limit.
void KeepOffMissingOrSilentSessionBus();

// Whether an environment variable is set to something.
bool IsSet(const char* name);

}  // namespace tess
