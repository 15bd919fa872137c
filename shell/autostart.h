#pragma once
// The entries that start the wallpaper or the idle watcher at login: XDG autostart files, which
// every desktop that follows the XDG autostart rules runs once its session has started.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tess {

// What an entry starts, as its file and its menu name it.
struct TAutostartKind {
  const char* fileName;
  const char* what;  // in the lines said: "the wallpaper"
  const char* name;
  const char* nameRu;
  const char* comment;
  const char* commentRu;
};

extern const TAutostartKind kWallpaperAutostart;
extern const TAutostartKind kIdleWatcherAutostart;

// autostart/<the kind's file> in the configuration folder that also holds the settings file
// ($XDG_CONFIG_HOME, else the home's .config, never the current folder).
std::filesystem::path AutostartEntryPath(const TAutostartKind& kind);

// One argument of a desktop entry's Exec line, quoted where it must be (and its percent signs
// doubled), before the key file's own escapes.
std::string ExecArgument(const std::string& argument);

// The entry of `kind` that runs `program` with `arguments`.
std::string AutostartEntry(const TAutostartKind& kind, const std::string& program,
                           const std::vector<std::string>& arguments);

// Writes the entry (`on`) or removes it, and says which on `out`; a folder that cannot be
// written, or a folder in the entry's place, is said on `err`. Returns the exit status: 0, or 1 on
// a failure.
int SetAutostart(const TAutostartKind& kind, bool on, const std::string& program,
                 const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace tess
