#pragma once
// Settings given on the command line after the run switch (`--set Section.Key=VALUE`), as a
// screen-saver daemon's own settings dialog passes them. They are read exactly as the file's
// values are, through the same clamps, over the values the file gave; the file itself is never
// written with them, so a daemon's options cannot change the user's settings.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/screen.h"

namespace tess {

struct TSettings;

// How the wallpaper's X windows stay beneath the others: as the desktop's own windows (typed so
// for the window manager), as windows no window manager sees, kept at the bottom of the stack,
// or whichever the window manager supports (auto).
enum class TWallpaperKind { kAuto, kDesktop, kOverride };

struct TCommandLine {
  std::vector<std::string> assignments;  // "Section.Key=VALUE", in the order given
  bool help = false;
  // Whether the first argument is the run switch; an option in its place means there is none
  // (which runs the saver).
  bool hasRunSwitch = false;
  // The window a hack host names with `-window-id N`: drawn into as XSCREENSAVER_WINDOW's is.
  std::optional<uint32_t> window;
  // `--wallpaper[=KIND]`: the scene as the desktop's background instead of the saver.
  std::optional<TWallpaperKind> wallpaper;
  // `--idle`: a watcher without windows that starts the saver when the user is idle.
  bool idle = false;
  // `--autostart=on|off` (with --wallpaper or --idle): whether that starts at login.
  std::optional<bool> autostart;
  // What is wrong with the options (an unknown one, one without its value); empty when nothing.
  std::string problem;
};

// The options after the run switch, or from the first argument when that is an option:
// `--set KEY=VALUE` and `--set=KEY=VALUE` (repeatable), `--help`, `-window-id N` and
// `--wallpaper[=auto|desktop|override]` or `--idle`, with `--autostart=on|off`. Other
// arguments that are no options (a window number after "/p") are ignored, as they always were,
// and so is "-root", which daemons and lockers pass to every hack they start; any other option
// is a problem. "-root" and "-window-id" in the first place are options too, not a run switch
// (whose second character would be 'r' or 'w'): they run the saver.
TCommandLine ParseCommandLine(int argc, const char* const* argv);

// Applies the assignments over `settings`; key names compare without case. An assignment that
// names no key, or whose value the reader would not keep as given, changes nothing: it gets one
// line in the result, naming the option and why. `screen` bounds the chains; a huge one leaves
// only the checks that hold on every screen.
std::vector<std::string> ApplyOverrides(const std::vector<std::string>& assignments,
                                        TSettings& settings, ScreenSize screen);

// The option that asks for the wallpaper of `kind`, as the command line gives it.
std::string WallpaperOption(TWallpaperKind kind);

// The text of --help: the run switches, the options and every key with its default and range.
std::string HelpText();

}  // namespace tess
