#pragma once
// `tessarine --idle`: a watcher without windows that starts the saver, as a process of its own,
// when the user has been idle for Idle.Seconds, and ends it when the user is back or the desktop
// locks. The idle source is the first that answers: GNOME's idle monitor, the Wayland
// compositor's idle notifications, the X server's idle time.
#include <QCoreApplication>
#include <string>
#include <vector>

#include "core/runoptions.h"

namespace tess {

// Runs until a termination signal (status 0) or the loss of the session's display (1); ends at
// once with 0 where a screen-saver daemon already starts savers, and with 1 and one line where
// nothing can tell idleness. `assignments` go to every saver it starts.
int RunIdleWatcher(QCoreApplication& app, int idleSeconds,
                   const std::vector<std::string>& assignments, const TRunOptions& options);

}  // namespace tess
