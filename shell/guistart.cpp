#include "shell/guistart.h"

#include <unistd.h>

#include <QApplication>
#include <QLocale>
#include <QTranslator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/busprobe.h"
#include "shell/displayprobe.h"
#include "shell/startup.h"
#include "shell/termination.h"

namespace tess {

namespace {

bool gConstructingApplication = false;
// What the platform plugin said while the application object was made, for when it fails.
QStringList gPlatformMessages;

// The platforms the GUI layer will try, in order: QT_QPA_PLATFORM's list ("wayland;xcb"), each
// name without its options ("xcb:nograb").
QStringList CandidatePlatforms() {
  QStringList names;
  for (const QString& entry : QString::fromLocal8Bit(qgetenv("QT_QPA_PLATFORM")).split(';')) {
    const QString name = entry.section(':', 0, 0).trimmed().toLower();
    if (!name.isEmpty()) names.append(name);
  }
  return names;
}

bool IsDisplayPlatform(const QString& platform) {
  return platform == "xcb" || platform.startsWith("wayland");
}

std::string Described(const char* variable) {
  return IsSet(variable) ? std::string(variable) + "=" + std::getenv(variable)
                         : std::string(variable) + " is not set";
}

// The displays the platforms to be tried would use, as the user set them.
std::string DisplayDescription() {
  std::string text;
  for (const QString& platform : CandidatePlatforms()) {
    if (!IsDisplayPlatform(platform)) continue;
    const std::string display = Described(platform == "xcb" ? "DISPLAY" : "WAYLAND_DISPLAY");
    if (text.find(display) != std::string::npos) continue;
    text += (text.empty() ? "" : ", ") + display;
  }
  if (!text.empty()) return text;
  if (IsSet("DISPLAY")) return Described("DISPLAY");
  if (IsSet("WAYLAND_DISPLAY")) return Described("WAYLAND_DISPLAY");
  return "neither DISPLAY nor WAYLAND_DISPLAY is set";
}

[[noreturn]] void FailForMissingDisplay(const char* why = "") {
  std::fprintf(stderr, "tessarine: cannot open a display (%s%s)\n", DisplayDescription().c_str(),
               why);
  std::fflush(stderr);
  ::_exit(1);
}

constexpr std::chrono::seconds kDisplayAnswerLimit{5};

// Inside a daemon's window we make no window of our own: the GUI layer runs without a display
// and our own X connection draws into the daemon's window. A Wayland compositor with an overlay
// layer gets the native Wayland platform (X11 still, should Qt's Wayland platform be missing).
// Elsewhere an X display, where there is one (also XWayland's), is used as an X11 client: every
// desktop then takes the same, tested path, with shared memory and a known cursor position. Only
// without any X display does another Wayland desktop get the native Wayland platform. A platform
// the user chose stays.
void ChoosePlatform(bool inDaemonWindow, bool wallpaper, bool backgroundLayer) {
  if (inDaemonWindow) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  } else if (wallpaper) {
    // The compositor's background layer; else X11 windows typed for the window manager.
    qputenv("QT_QPA_PLATFORM", backgroundLayer ? "wayland" : "xcb");
  } else if (!IsSet("QT_QPA_PLATFORM") && IsSet("DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", WaylandLayerShellOffered() ? "wayland;xcb" : "xcb");
  } else if (!IsSet("QT_QPA_PLATFORM") && IsSet("WAYLAND_DISPLAY")) {
    qputenv("QT_QPA_PLATFORM", "wayland");
  }
}

// A display that never answers would hang the start with nothing said. Each display the GUI
// layer would try is asked in its order, up to the first that answers (which it will then use);
// one that refuses is passed over, as the GUI layer passes over it. `x` keeps the X connection
// it made until the GUI layer has its own.
void RequireAnsweringDisplay(bool inDaemonWindow, TXDisplayProbe& x) {
  const QStringList platforms = inDaemonWindow ? QStringList{"xcb"} : CandidatePlatforms();
  bool refused = false;
  for (const QString& platform : platforms) {
    TDisplayAnswer answer;
    if (platform == "xcb") {
      if (!IsSet("DISPLAY")) continue;
      answer = x.Probe(kDisplayAnswerLimit);
    } else if (platform.startsWith("wayland")) {
      answer = ProbeWaylandDisplay(kDisplayAnswerLimit);
    } else {
      return;  // another kind of platform: nothing of ours to ask
    }
    if (answer == TDisplayAnswer::kAnswers) return;
    if (answer == TDisplayAnswer::kSilent) {
      FailForMissingDisplay(platform == "xcb" ? ": no answer within 5 s"
                                              : ": the Wayland display gave no answer within 5 s");
    }
    refused = true;
  }
  if (refused) FailForMissingDisplay();
}

// The platform plugin could not start: say which, and why in its own words.
[[noreturn]] void FailForPlatform(const QString& fatal) {
  QString why = gPlatformMessages.isEmpty() ? fatal : gPlatformMessages.first();
  why = why.section('\n', 0, 0).trimmed();
  std::fprintf(stderr, "tessarine: cannot start the platform '%s' (%s)\n",
               qgetenv("QT_QPA_PLATFORM").constData(), qPrintable(why));
  std::fflush(stderr);
  ::_exit(1);
}

// While the application object is made, the platform plugin reports a display it cannot reach
// as a fatal message, which would abort with a core dump. Turn that into one clear line and a
// plain exit; the plugin's other chatter in that moment says nothing more.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (gConstructingApplication) {
    if (type != QtFatalMsg) {
      gPlatformMessages.append(message);
      return;
    }
    // Platforms of displays failed on their displays (one that went since the probe, say); any
    // other platform failed in its own way, which it told.
    const QStringList platforms = CandidatePlatforms();
    if (!platforms.isEmpty() && std::all_of(platforms.begin(), platforms.end(), IsDisplayPlatform))
      FailForMissingDisplay();
    FailForPlatform(message);
  }
  std::fprintf(stderr, "%s\n", qPrintable(message));
}

bool PlatformNeedsDisplay() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  return !(platform && *platform);
}

bool DisplayNamed() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (display && *display) || (wayland && *wayland);
}

std::unique_ptr<QApplication> MakeApplication(int& argc, char** argv) {
  if (PlatformNeedsDisplay() && !DisplayNamed()) FailForMissingDisplay();
  qInstallMessageHandler(StartupMessageHandler);
  gConstructingApplication = true;
  auto app = std::make_unique<QApplication>(argc, argv);
  gConstructingApplication = false;
  qInstallMessageHandler(nullptr);
  return app;
}

// The Russian texts are the program's own. Users whose language is English get the English
// translation; every other language, and the C locale, keeps the Russian.
void InstallTranslation(QApplication& app) {
  const QStringList languages = QLocale::system().uiLanguages();
  if (languages.isEmpty() || QLocale(languages.first()).language() != QLocale::English) return;
  auto* translator = new QTranslator(&app);
  if (translator->load(QStringLiteral(":/i18n/tessarine_en.qm"))) {
    app.installTranslator(translator);
  } else {
    delete translator;
  }
}

}  // namespace

// Without a session bus the GUI layer would have one launched for us (dbus-launch and a
// dbus-daemon), which outlives the saver. Mark it as not to be had instead. A bus that takes
// connections and never answers would hold the first window's show up without a limit (the GUI
// layer's accessibility connects to it there), and with it the exit rule: it is greeted first,
// and left alone where it stays silent.
void KeepOffMissingOrSilentSessionBus() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') {
    if (ProbeBus(address, kDisplayAnswerLimit) != TBusAnswer::kSilent) return;
    std::fprintf(stderr,
                 "tessarine: the session bus (%s) gave no answer within %lld s: going on without "
                 "it\n",
                 address, static_cast<long long>(kDisplayAnswerLimit.count()));
    std::fflush(stderr);
  }
  qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

// A Wayland compositor with the wlr layer shell lets the saver be a surface of its overlay layer,
// above everything and outside the window layout, which an X11 window under XWayland never is,
// and the wallpaper one of its background layer.
bool WaylandLayerShellOffered() {
#ifdef TESSARINE_LAYER_SHELL
  return IsSet("WAYLAND_DISPLAY") &&
         WaylandDisplayOffers("zwlr_layer_shell_v1", std::chrono::milliseconds(1000));
#else
  return false;
#endif
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

std::unique_ptr<QApplication> StartGui(int& argc, char** argv, TGuiRole role) {
  const bool inDaemonWindow = role == TGuiRole::kDaemonWindow;
  ChoosePlatform(inDaemonWindow, role == TGuiRole::kWallpaper || role == TGuiRole::kWallpaperLayer,
                 role == TGuiRole::kWallpaperLayer);
  KeepOffMissingOrSilentSessionBus();
  std::unique_ptr<QApplication> app;
  {
    // The probe's X connection is let go once the GUI layer has its own.
    TXDisplayProbe xProbe;
    RequireAnsweringDisplay(inDaemonWindow, xProbe);
    app = MakeApplication(argc, argv);
  }
  QApplication::setApplicationName(kApplicationTitle);
  InstallTranslation(*app);
  QuitOnTerminationSignals(*app);
  return app;
}

}  // namespace tess
