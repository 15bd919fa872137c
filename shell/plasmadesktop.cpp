/*
 * Hands the wallpaper to Plasma when plasmashell holds its name on the session bus. It checks that
 * Tessarine's wallpaper package is installed, then turns the `--set` assignments into package keys
 * and values through the settings' own clamps. These go into a script sent to plasmashell's
 * evaluateScript. The call waits up to ten seconds, and the number of desktops that the script
 * prints becomes the one line of output.
 */
#include "shell/plasmadesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <cstdio>

#include "core/screen.h"
#include "settings/overrides.h"
#include "settings/settings.h"
#include "settings/settingstable.h"

namespace tess {

namespace {

const QString kPlasmaShell = QStringLiteral("org.kde.plasmashell");
constexpr int kPlasmaAnswerMs = 10'000;

// The text is wrapped in a one-element JSON array and the brackets are stripped, keeping the
// quotes: a"b becomes ["a\"b"] and then "a\"b".
std::string JsString(const std::string& text) {
  // A JSON string is a JavaScript string: quotes, backslashes and line breaks escaped.
  const QByteArray quoted =
      QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
  return quoted.mid(1, quoted.size() - 2).toStdString();
}

// The values the command line sets, as the package names them, each through the settings' own
// clamps.
std::vector<std::pair<std::string, std::string>> PackageValues(
    const std::vector<std::string>& assignments) {
  // Clamps start from defaults, not from the settings file's values.
  TSettings settings;
  SetDefaults(settings);
  std::vector<std::pair<std::string, std::string>> values;
  for (const std::string& assignment : assignments) {
    // Assignments are applied one at a time, so a rejected one leaves out only itself.
    const std::vector<std::string> problems =
        ApplyOverrides({assignment}, settings, CurrentScreenSize());
    for (const std::string& problem : problems)
      std::fprintf(stderr, "tessarine: %s; left out of Plasma's settings\n", problem.c_str());
    // The key name is the text before the first '='; with no '=' the whole assignment is looked
    // up.
    const TSettingKey* key = FindSettingKey(assignment.substr(0, assignment.find('=')));
    if (problems.empty() && key != nullptr)
      values.emplace_back(std::string(key->section) + key->key, key->ValueText(settings));
  }
  return values;
}

// Searched in every generic data folder, both the user's and the system's.
bool PackageInstalled() {
  return !QStandardPaths::locate(QStandardPaths::GenericDataLocation,
                                 QStringLiteral("plasma/wallpapers/%1/metadata.json")
                                     .arg(QString::fromUtf8(kPlasmaWallpaperPlugin)))
              .isEmpty();
}

}  // namespace

std::string PlasmaWallpaperScript(const std::vector<std::pair<std::string, std::string>>& values) {
  std::string settings;
  for (const auto& [key, value] : values)
    settings += "  d.writeConfig(" + JsString(key) + ", " + JsString(value) + ");\n";
  // For each desktop the script sets the plugin, selects its General group, writes the values and
  // reloads. It counts the desktops and prints the count, which becomes the reply.
  return std::string("let set = 0;\nfor (const d of desktops()) {\n  d.wallpaperPlugin = ") +
         JsString(kPlasmaWallpaperPlugin) + ";\n  d.currentConfigGroup = [\"Wallpaper\", " +
         JsString(kPlasmaWallpaperPlugin) + ", \"General\"];\n" + settings +
         "  d.reloadConfig();\n  ++set;\n}\nprint(set);\n";
}

std::optional<int> HandWallpaperToPlasma(const std::vector<std::string>& assignments) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()->isServiceRegistered(kPlasmaShell))
    return std::nullopt;
  if (!PackageInstalled()) {
    std::fprintf(stderr,
                 "tessarine: Plasma draws this desktop over any other window: its wallpaper is "
                 "Tessarine's Plasma package %s, which is not installed (install the package "
                 "tessarine, or put the package in ~/.local/share/plasma/wallpapers)\n",
                 kPlasmaWallpaperPlugin);
    return 1;
  }
  QDBusMessage call = QDBusMessage::createMethodCall(kPlasmaShell, QStringLiteral("/PlasmaShell"),
                                                     QStringLiteral("org.kde.PlasmaShell"),
                                                     QStringLiteral("evaluateScript"));
  call << QString::fromStdString(PlasmaWallpaperScript(PackageValues(assignments)));
  // Blocks for up to kPlasmaAnswerMs; a timeout arrives as an error reply.
  const QDBusMessage reply = bus.call(call, QDBus::Block, kPlasmaAnswerMs);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    std::fprintf(stderr, "tessarine: Plasma did not take its wallpaper: %s\n",
                 qPrintable(reply.errorMessage()));
    return 1;
  }
  // The printed count, trimmed. Exactly "1" takes the singular, so "0" reads as "0 desktops".
  const QString desktops = reply.arguments().value(0).toString().trimmed();
  std::printf("tessarine: Plasma shows Tessarine's wallpaper on %s desktop%s\n",
              qPrintable(desktops), desktops == "1" ? "" : "s");
  std::fflush(stdout);
  return 0;
}

}  // namespace tess
