/*
 * Writes or removes the XDG autostart entries that start the wallpaper or the idle watcher at
 * login. AutostartEntry quotes the program and each argument for the Exec line with ExecArgument,
 * then applies the key file's escapes to the whole line. SetAutostart writes that text atomically
 * into the configuration folder's autostart folder, or removes the file, and reports the outcome
 * on `out` or `err` as an exit status.
 */
#include "shell/autostart.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

#include "settings/filestore.h"
#include "settings/settings.h"

namespace tess {

const TAutostartKind kWallpaperAutostart{"tessarine-wallpaper.desktop",
                                         "the wallpaper",
                                         "Tessarine Wallpaper",
                                         "Обои Tessarine",
                                         "Animated code symbols as the desktop's background",
                                         "Анимированные символы кода на фоне рабочего стола"};
const TAutostartKind kIdleWatcherAutostart{
    "tessarine-idle.desktop",
    "the idle watcher",
    "Tessarine Idle Watcher",
    "Запуск Tessarine при бездействии",
    "Starts the Tessarine screen saver when the computer is idle",
    "Запускает хранитель экрана Tessarine, когда компьютер бездействует"};

std::filesystem::path AutostartEntryPath(const TAutostartKind& kind) {
  return ConfigFolder() / "autostart" / kind.fileName;
}

std::string ExecArgument(const std::string& argument) {
  // The characters that desktop entries reserve in Exec arguments.
  constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";
  std::string doubledPercent;
  for (char c : argument) {
    doubledPercent += c;
    if (c == '%') doubledPercent += '%';
  }
  // An empty argument always goes the quoted way and becomes "", so it stays an argument instead
  // of vanishing; "50%" comes back as 50%% unquoted, while "a b" becomes "a b" in quotes.
  if (!doubledPercent.empty() && doubledPercent.find_first_of(kReserved) == std::string::npos)
    return doubledPercent;
  std::string quoted = "\"";
  for (char c : doubledPercent) {
    // Inside double quotes these four characters keep their special meaning, so each gets a
    // backslash: a"b becomes "a\"b".
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

namespace {

// A key file's string value: backslashes, line breaks and tabs escaped.
std::string KeyFileString(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    if (c == '\\') {
      escaped += "\\\\";
    } else if (c == '\n') {
      escaped += "\\n";
    } else if (c == '\t') {
      escaped += "\\t";
    } else if (c == '\r') {
      escaped += "\\r";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace

std::string AutostartEntry(const TAutostartKind& kind, const std::string& program,
                           const std::vector<std::string>& arguments) {
  // Exec quoting comes first and key-file escaping second, because a reader undoes the key file's
  // escapes before it splits the Exec line; a backslash from Exec quoting is thus doubled by
  // KeyFileString.
  std::string exec = ExecArgument(program);
  for (const std::string& argument : arguments)
    exec += " " + ExecArgument(argument);
  return std::string(
             "[Desktop Entry]\n"
             "Type=Application\n"
             "Name=") +
         kind.name + "\nName[ru]=" + kind.nameRu + "\nComment=" + kind.comment +
         "\nComment[ru]=" + kind.commentRu +
         "\n"
         "Exec=" +
         KeyFileString(exec) +
         "\n"
         "TryExec=" +
         KeyFileString(program) +
         "\n"
         "Icon=tessarine\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

int SetAutostart(const TAutostartKind& kind, bool on, const std::string& program,
                 const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  const std::filesystem::path path = AutostartEntryPath(kind);
  try {
    if (on) {
      WriteFileAtomically(path, AutostartEntry(kind, program, arguments));
      std::fprintf(out, "tessarine: %s starts at login: %s written\n", kind.what, path.c_str());
    } else if (std::filesystem::is_directory(std::filesystem::symlink_status(path))) {
      // Somebody's folder of that name is not ours to take away.
      std::fprintf(err, "tessarine: cannot remove %s: it is a folder, not the entry\n",
                   path.c_str());
      return 1;
    } else if (std::filesystem::remove(path)) {
      std::fprintf(out, "tessarine: %s no longer starts at login: %s removed\n", kind.what,
                   path.c_str());
    } else {
      // Nothing to remove is no failure: the status stays 0.
      std::fprintf(out, "tessarine: %s did not start at login: no %s\n", kind.what, path.c_str());
    }
  } catch (const std::exception& error) {
    std::fprintf(err, "tessarine: cannot %s %s: %s\n", on ? "write" : "remove", path.c_str(),
                 error.what());
    return 1;
  }
  return 0;
}

}  // namespace tess
