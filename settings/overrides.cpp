/*
 * Turns the command line into a TCommandLine, keeping only the first problem found, and applies
 * --set assignments to a settings record. Each assignment is written into a profile document built
 * from the current settings, which is then read back through LoadSettings, and the value counts
 * only if the reader kept it exactly. Accepted assignments accumulate in that one document, which
 * gives the final record. The help text lists every setting from the same key table.
 */
#include "settings/overrides.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/windowid.h"
#include "settings/ini.h"
#include "settings/settings.h"
#include "settings/settingstable.h"

namespace tess {

namespace {

constexpr std::string_view kSet = "--set";

bool IsRootOption(std::string_view arg) {
  return arg == "-root" || arg == "--root";
}

bool IsWindowIdOption(std::string_view arg) {
  return arg == "-window-id" || arg == "--window-id";
}

// What a daemon puts first that is an option rather than a run switch.
bool IsOption(std::string_view arg) {
  return arg.starts_with("--") || IsRootOption(arg) || IsWindowIdOption(arg);
}

std::optional<TWallpaperKind> WallpaperKindOf(std::string_view option) {
  const std::string_view kind =
      option.size() > 12 ? option.substr(12) : std::string_view("auto");  // "--wallpaper="
  if (kind == "auto") return TWallpaperKind::kAuto;
  if (kind == "desktop") return TWallpaperKind::kDesktop;
  if (kind == "override") return TWallpaperKind::kOverride;
  return std::nullopt;
}

// The record as a settings file that holds exactly its values.
IniDocument DocumentOf(const TSettings& settings) {
  // Each key goes through Set, so the document holds one line per key, in sections in the order
  // they first appear in SettingKeys.
  IniDocument file;
  for (const TSettingKey& key : SettingKeys())
    file.Set(key.section, key.key, key.ValueText(settings));
  return file;
}

// Why the reader would not keep `value` for `key` as given; nothing when it would.
std::optional<std::string> Refusal(const TSettingKey& key, const std::string& value,
                                   const TSettings& loaded, ScreenSize screen) {
  // A line break would split the line in the document and turn part of the value into a line of
  // its own.
  if (value.find_first_of("\r\n") != std::string::npos) return "the value holds a line break";
  if (key.kind == TValueKind::kText) return std::nullopt;
  // Read as the file's values are: the blanks around it do not count.
  const auto number = ParseProfileInteger(TrimBlanks(value));
  if (!number) return "not a number";
  // A boolean is compared as 1 or 0 whatever number was given, so "5" counts as 1.
  const int32_t wanted = key.kind == TValueKind::kBoolean ? (*number != 0) : *number;
  // The value is accepted exactly when the reader loaded the number asked for; any difference
  // means the reader changed it.
  if (key.IntegerOf(loaded) == wanted) return std::nullopt;
  // Any boolean the reader did not keep is reported as the picture flag.
  if (key.kind == TValueKind::kBoolean) return "no picture file at General.BGPicPath";
  return "outside " + std::to_string(key.low) + " to " +
         std::to_string(key.HighFor(screen, loaded.ThirdVar.SimSize));
}

// `text` and blanks up to `width` characters (UTF-8 sequences count as one).
std::string Padded(const std::string& text, size_t width) {
  // Bytes of the form 10xxxxxx continue a UTF-8 sequence and are not counted, so a two-byte
  // character counts once.
  const auto characters = static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
  // At least one blank follows, so a long entry stays apart from the next column: "abcdef" at
  // width 5 gets one.
  return text + std::string(characters < width ? width - characters : 1, ' ');
}

}  // namespace

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
  TCommandLine line;
  // argv[1] is a run switch such as "/s" or "-s" unless it is an option; when it is a switch,
  // parsing starts after it.
  line.hasRunSwitch = argc > 1 && !IsOption(argv[1]);
  const auto fail = [&line](std::string problem) {
    // Only the first problem is kept.
    if (line.problem.empty()) line.problem = std::move(problem);
  };
  for (int i = line.hasRunSwitch ? 2 : 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") {
      line.help = true;
    } else if (arg == kSet) {
      if (i + 1 < argc) {
        // The next argument is taken as the assignment whatever it looks like.
        line.assignments.emplace_back(argv[++i]);
      } else {
        fail("--set needs Section.Key=VALUE");
      }
    } else if (arg.starts_with(kSet) && arg.size() > kSet.size() && arg[kSet.size()] == '=') {
      line.assignments.emplace_back(arg.substr(kSet.size() + 1));
    } else if (IsWindowIdOption(arg)) {
      // The following argument is consumed even when it names no window.
      const char* number = i + 1 < argc ? argv[++i] : nullptr;
      line.window = number ? ParseWindowNumber(number) : std::nullopt;
      if (!line.window) {
        fail(number == nullptr ? std::string(arg) + " needs a window number"
                               : std::string(arg) + " '" + number + "' names no window");
      }
    } else if (arg == "--wallpaper" || arg.starts_with("--wallpaper=")) {
      line.wallpaper = WallpaperKindOf(arg);
      if (!line.wallpaper) fail(std::string(arg) + ": the kind is auto, desktop or override");
    } else if (arg == "--idle") {
      line.idle = true;
    } else if (arg == "--autostart=on" || arg == "--autostart=off") {
      line.autostart = arg.ends_with("on");
    } else if (arg.starts_with("--autostart")) {
      fail(std::string(arg) + ": it is --autostart=on or --autostart=off");
    } else if (arg.starts_with("-") && !IsRootOption(arg)) {
      fail("unknown option " + std::string(arg));
    }
  }
  if (line.autostart && !line.wallpaper && !line.idle)
    fail("--autostart goes with --wallpaper or --idle");
  // The wallpaper and the idle watcher are run modes of their own: a run switch, a daemon's
  // window or the other beside one would ask for two at once.
  for (const auto& [asked, name] :
       {std::pair{line.wallpaper.has_value(), "--wallpaper"}, std::pair{line.idle, "--idle"}}) {
    if (asked && line.hasRunSwitch)
      fail(std::string(name) + " does not go with the run switch " + argv[1]);
    if (asked && line.window) fail(std::string(name) + " does not go with -window-id");
  }
  if (line.wallpaper && line.idle) fail("--wallpaper does not go with --idle");
  return line;
}

// The inverse of WallpaperKindOf: kAuto gives the bare option, which reads back as auto.
std::string WallpaperOption(TWallpaperKind kind) {
  switch (kind) {
    case TWallpaperKind::kDesktop:
      return "--wallpaper=desktop";
    case TWallpaperKind::kOverride:
      return "--wallpaper=override";
    case TWallpaperKind::kAuto:
      break;
  }
  return "--wallpaper";
}

std::vector<std::string> ApplyOverrides(const std::vector<std::string>& assignments,
                                        TSettings& settings, ScreenSize screen) {
  std::vector<std::string> problems;
  struct Assignment {
    const TSettingKey* key;
    std::string value;
    std::string text;
  };
  std::vector<Assignment> valid;
  for (const std::string& text : assignments) {
    // The name is everything before the first '=' and the value everything after it, so a value
    // may itself contain '='; text with no '=' is reported as no such setting.
    const auto eq = text.find('=');
    const TSettingKey* key =
        eq == std::string::npos ? nullptr : FindSettingKey(std::string_view(text).substr(0, eq));
    if (key == nullptr) {
      problems.push_back("--set " + text + ": no such setting (see --help)");
      continue;
    }
    valid.push_back({key, text.substr(eq + 1), text});
  }
  // Keys that others depend on go first, whatever the order given: the cell size for the chain
  // bounds, the picture's path for the picture flag.
  std::stable_partition(valid.begin(), valid.end(), [](const Assignment& a) {
    return a.key->settlesFirst || a.key->kind == TValueKind::kText;
  });

  // Each trial starts from the document as accepted so far, so it sees the values accepted before
  // it.
  IniDocument file = DocumentOf(settings);
  for (const Assignment& a : valid) {
    // A refused value leaves file untouched, because only the copy was changed.
    IniDocument trial = file;
    trial.Set(a.key->section, a.key->key, a.value);
    TSettings loaded;
    LoadSettings(trial, loaded, screen);
    if (const auto refusal = Refusal(*a.key, a.value, loaded, screen)) {
      problems.push_back("--set " + a.text + ": " + *refusal);
      continue;
    }
    file = std::move(trial);
  }
  // One final load of the accepted document gives the record, and settings is replaced whole.
  TSettings result;
  LoadSettings(file, result, screen);
  settings = result;
  return problems;
}

std::string HelpText() {
  // The usage lines are followed by one line per setting, with the settings file's path taken at
  // call time.
  std::string text =
      "usage: tessarine [/s | /c | /p | -root] [-window-id N] [--set Section.Key=VALUE ...]\n"
      "                 [--help]\n"
      "       tessarine --wallpaper[=auto|desktop|override] [--autostart=on|off]\n"
      "                 [--set Section.Key=VALUE ...]\n"
      "       tessarine --idle [--autostart=on|off] [--set Section.Key=VALUE ...]\n"
      "  /s, -s, -root or nothing\n"
      "                      run the saver (in the window XSCREENSAVER_WINDOW names, if set)\n"
      "  -window-id N        run the saver in the X window N (decimal or 0x hexadecimal)\n"
      "  /c                  open the settings dialog\n"
      "  any other switch    read and rewrite the settings file, then end\n"
      "  --wallpaper         the scene as the background of every monitor, beneath every\n"
      "                      window, until SIGTERM; =desktop types its windows as the\n"
      "                      desktop's, =override keeps them at the bottom unmanaged, auto\n"
      "                      (the default) takes the first where the window manager knows it\n"
      "  --idle              watch for the user: after Idle.Seconds without input start the\n"
      "                      saver (with these --set options), unless something holds the\n"
      "                      screen awake or the session is locked; until SIGTERM\n"
      "  --autostart=on|off  with --wallpaper or --idle: start it so (with these --set options)\n"
      "                      at every login, or no longer; needs no display\n"
      "  --set Section.Key=VALUE\n"
      "                      run the saver (or the wallpaper) with this value instead of the\n"
      "                      settings file's (the file keeps its own); names compare without\n"
      "                      case\n"
      "  --help              show this text\n"
      "\n"
      "Settings (file " +
      SettingsFilePath().string() + "):\n";
  for (const TSettingKey& key : SettingKeys()) {
    // Columns of 29, 7 and 27 characters hold the name, the default and the range.
    text += "  " + Padded(key.Name(), 29) + Padded(key.DefaultText(), 7) +
            Padded(key.RangeText(), 27) + key.meaning + "\n";
  }
  return text;
}

}  // namespace tess
