#pragma once
// The wallpaper in a Plasma session: plasmashell draws its own desktop above every other window,
// so the wallpaper's windows would never be seen there. Instead Plasma is asked (through its
// scripting interface on the session bus) to show Tessarine's own wallpaper package on every
// desktop, with the settings the command line gives.
#include <optional>
#include <string>
#include <vector>

namespace tess {

// The package's name, as Plasma knows it.
inline constexpr const char* kPlasmaWallpaperPlugin = "org.tessarine.wallpaper";

// Nothing where no plasmashell runs on the session bus; else the program's exit status: 0 once
// every desktop shows the package (said in one line), 1 where the package is not installed (what
// to install is said) or Plasma refused. `assignments` are the `--set` options: those the
// settings' clamps keep go into the package's settings, the others are said and left out.
std::optional<int> HandWallpaperToPlasma(const std::vector<std::string>& assignments);

// The script that sets the package, with `values` (key as the package names it, value), on
// every desktop, and prints how many it set.
std::string PlasmaWallpaperScript(const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace tess
