#include "shell/startup.h"

#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/random.h"
#include "core/screen.h"
#include "render/display/displayscale.h"
#include "render/display/platform.h"
#include "render/display/screensize.h"
#include "render/dx/errorreport.h"
#include "render/frame/faults.h"
#include "render/gl/egl/devicechoice.h"
#include "render/x11/x11desktopwindow.h"
#include "render/x11/x11displayclaim.h"
#include "render/x11/x11windowpresenter.h"
#include "saver/daemonsaver.h"
#include "saver/mainwindow.h"
#include "saver/wallpaper.h"
#include "settings/overrides.h"
#include "settings/pref.h"
#include "settings/settings.h"
#include "shell/autostart.h"
#include "shell/displayprobe.h"
#include "shell/guistart.h"
#include "shell/idlemode.h"
#include "shell/instanceguard.h"
#include "shell/plasmadesktop.h"
#include "shell/runswitch.h"
#include "shell/termination.h"

namespace tess {

namespace {

// Shown when the saver window cannot be made. Lines are separated by line feeds, the line break
// of our message boxes.
const char* const kNoResourcesMessage =
    QT_TRANSLATE_NOOP("TMain",
                      "    Программе не хватает ресурсов. Она будет закрыта.\n"
                      "    Если Вы все же хотите увидеть результат ее работы, то\n"
                      "поменяйте железо или попробуйте запустить ее в Windows XP.");

// Errors that reach the message loop are shown in a message box, and the loop goes on.
void UseMessageBoxReports() {
  SetExceptionReporter([](const std::exception& error) {
    std::fprintf(stderr, "tessarine: %s\n", error.what());
    QMessageBox box(QMessageBox::Critical, kApplicationTitle, QString::fromUtf8(error.what()),
                    QMessageBox::Ok);
    box.exec();
  });
}

void ShowPlainMessage(const QString& caption, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
  box.exec();
}

// The last-resort report for an error that escapes start-up. Inside a daemon's window there is
// no screen of our own to show a message box on: standard error only.
int ReportApplicationError(const char* message, bool canShowWindows) {
  std::fprintf(stderr, "tessarine: %s\n", message);
  std::fflush(stderr);
  if (canShowWindows) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"),
                    QString::fromUtf8(message), QMessageBox::Ok);
    box.exec();
  }
  return 1;
}

// The settings file is read and rewritten with the primary screen's bounds, as the saver
// standing alone has them; only the scene in the daemon's window is bounded by that window.
void UsePrimaryMonitorOf(const TX11WindowPresenter& window, std::optional<int> forcedScale) {
  const int scale = DisplayScaleForDpi(window.DesktopDpi(), forcedScale);
  const QSize primary = window.PrimaryMonitorSize();
  const ScreenSize logical{primary.width() / scale, primary.height() / scale};
  SetScreenSizeProvider([logical] { return logical; });
}

// The saver runs with the command line's settings over the file's; the file keeps its own.
void ApplyCommandLineSettings(const TCommandLine& options) {
  for (const std::string& problem :
       ApplyOverrides(options.assignments, Settings, CurrentScreenSize())) {
    std::fprintf(stderr, "tessarine: %s; the settings file's value is used\n", problem.c_str());
  }
  std::fflush(stderr);
}

// One wallpaper a display, whoever starts it and whatever their runtime folder: on X a selection
// of the display's, on Wayland a guard beside the compositor's socket.
class TWallpaperClaim {
 public:
  // False where another wallpaper holds the display.
  bool Take(bool waylandBackgroundLayer) {
    if (!waylandBackgroundLayer) {
      x_ = std::make_unique<TX11DisplayClaim>("TESSARINE_WALLPAPER");
      return x_->Held();
    }
    const std::string socket = WaylandSocketPath();
    if (socket.empty()) return true;  // nowhere to claim it: the layer shell answered all the same
    wayland_ = TInstanceGuard::At(socket + ".tessarine-wallpaper");
    return !wayland_->AlreadyExists();
  }

 private:
  std::unique_ptr<TX11DisplayClaim> x_;
  std::unique_ptr<TInstanceGuard> wayland_;
};

// This program's file, for an entry that starts it again: where /proc says, else as started.
std::string ProgramPath(const char* argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(argv0) : self.string();
}

std::string GuardSuffixFor(uint32_t window) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-0x%x", window);
  return suffix;
}

// An 8-bit (pseudo-colour) display takes none of the pixel formats we draw: the frames would
// stay black behind a flood of the GUI layer's warnings. Said once instead, as a failed start.
bool DisplayDeepEnough() {
  constexpr int kFewestBits = 15;
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen->depth() >= kFewestBits) continue;
    std::fprintf(stderr,
                 "tessarine: the display is %d bits deep: the saver draws only on displays of %d "
                 "bits or more\n",
                 screen->depth(), kFewestBits);
    std::fflush(stderr);
    return false;
  }
  return true;
}

int RunSaver(QApplication& app, const TRunOptions& options) {
  if (!DisplayDeepEnough()) return 1;
  std::unique_ptr<TMain> main;
  try {
    main = std::make_unique<TMain>(options);
  } catch (const std::exception&) {
    ShowPlainMessage(kApplicationTitle, QCoreApplication::translate("TMain", kNoResourcesMessage));
    return 0;
  }
  main->show();
  main->raise();
  main->activateWindow();  // without a window manager nobody else gives us the keyboard
  app.exec();
  return 0;
}

// How long a wallpaper started with the session waits for the window manager to come up.
constexpr std::chrono::seconds kWindowManagerPatience{2};

int RunWallpaper(QApplication& app, TWallpaperKind kind, const TRunOptions& options) {
  if (!DisplayDeepEnough()) return 1;
  // (In a Wayland compositor's background layer there is no window manager to ask.)
  const bool desktop =
      kind == TWallpaperKind::kDesktop || !OnX11() ||
      (kind == TWallpaperKind::kAuto && WindowManagerKnowsDesktopWindows(kWindowManagerPatience));
  TWallpaper wallpaper(
      desktop ? TMonitorRole::kDesktopBackground : TMonitorRole::kUnmanagedBackground, options);
  wallpaper.Start();
  app.exec();
  return 0;
}

// Options that every start would refuse are refused now, before the entry keeps them. Bounds
// that depend on the screen wait for the start: no display is needed here.
bool KeptAtEveryStart(const std::vector<std::string>& assignments) {
  constexpr ScreenSize kAnyScreen{1 << 20, 1 << 20};
  TSettings settings;
  SetDefaults(settings);
  try {
    LoadSettingsFile(settings, kAnyScreen);  // its picture, say, for General.BGPic=1
  } catch (const ESettingsFileError&) {
    SetDefaults(settings);  // the start will say what is wrong with the file
  }
  const std::vector<std::string> problems = ApplyOverrides(assignments, settings, kAnyScreen);
  for (const std::string& problem : problems)
    std::fprintf(stderr, "tessarine: %s\n", problem.c_str());
  return problems.empty();
}

int RunAutostart(const TCommandLine& options, const char* argv0) {
  if (*options.autostart && !KeptAtEveryStart(options.assignments)) {
    std::fprintf(stderr, "tessarine: nothing written\n");
    return 2;
  }
  std::vector<std::string> arguments{options.idle ? std::string("--idle")
                                                  : WallpaperOption(*options.wallpaper)};
  for (const std::string& assignment : options.assignments) {
    arguments.emplace_back("--set");
    arguments.push_back(assignment);
  }
  return SetAutostart(options.idle ? kIdleWatcherAutostart : kWallpaperAutostart,
                      *options.autostart, ProgramPath(argv0), arguments, stdout, stderr);
}

int RunSettingsDialog(QApplication& app) {
  TPref pref;
  QObject::connect(&pref, &QDialog::finished, &app, &QCoreApplication::quit);
  pref.show();
  pref.activateWindow();
  app.exec();
  return 0;
}

// What every start holds: its arguments, its command line and what its environment asks.
struct TStart {
  int& argc;
  char** argv;
  const TCommandLine& line;
  TRunOptions options;
};

// The options the environment gave that were not understood: said once, by the modes that draw.
void SayOptionProblems(const TRunOptions& options) {
  for (const std::string& problem : options.problems)
    std::fprintf(stderr, "tessarine: %s\n", problem.c_str());
  std::fflush(stderr);
}

// The faults an end-to-end test asks of this run.
void InjectFaultsOf(const TRunOptions& options) {
  InjectedFaults().failSelfCheck = options.failSelfCheck;
  InjectedFaults().loseDeviceAtFrame = options.loseDeviceAtFrame;
}

// Reads and rewrites the settings file, then runs `mode`: an error of either escapes to the
// last-resort report.
template <typename Mode>
int WithSettings(TKeysWritten which, bool canShowWindows, Mode mode) {
  try {
    SetDefaults(Settings);
    ReadSettings(which);
    return mode();
  } catch (const std::exception& error) {
    return ReportApplicationError(error.what(), canShowWindows);
  }
}

// The saver inside a window a daemon, a locker or a hack host names.
int RunDaemonWindowMode(TStart& start, uint32_t window) {
  // One saver a window, each with a guard of its own, used once.
  const TInstanceGuard guard(GuardSuffixFor(window), true);
  if (guard.AlreadyExists()) return 0;
  SeedSharedRandom(UtcMillisecondsOfDay());
  // Whether the graphics device is worth a context is asked of a child while we start.
  StartGlProbe("/proc/self/exe", start.options.renderer);
  SayOptionProblems(start.options);
  const auto app = StartGui(start.argc, start.argv, TGuiRole::kDaemonWindow);
  if (TerminationRequested()) return 0;  // ended while it started
  TX11Blitter::TFailure failure;
  auto presenter = TX11WindowPresenter::Attach(window, start.options, failure);
  if (!presenter) {
    std::fprintf(stderr, "tessarine: %s\n", failure.why.c_str());
    // A window that is gone already went the way a window goes while we draw: the daemon took
    // it away, which ends us normally (a daemon logs any other status as a failure).
    return failure.noDisplay ? 1 : 0;
  }
  UsePrimaryMonitorOf(*presenter, start.options.scale);
  return WithSettings(TKeysWritten::kSaversAndPresent, false, [&] {
    ApplyCommandLineSettings(start.line);
    return RunInDaemonWindow(std::move(presenter), start.options);
  });
}

int RunSaverMode(TStart& start) {
  // A hack host names its window with -window-id, which comes before the environment's.
  std::string problem;
  const uint32_t window =
      start.line.window ? *start.line.window : DaemonWindowFromEnvironment(problem).value_or(0);
  if (!problem.empty()) {
    std::fprintf(stderr, "tessarine: %s\n", problem.c_str());
    return 1;
  }
  if (window != 0) return RunDaemonWindowMode(start, window);
  const TInstanceGuard guard;
  if (guard.AlreadyExists()) return 0;
  SeedSharedRandom(UtcMillisecondsOfDay());
  StartGlProbe("/proc/self/exe", start.options.renderer);
  SayOptionProblems(start.options);
  const auto app = StartGui(start.argc, start.argv, TGuiRole::kWindows);
  if (TerminationRequested()) return 0;
  UsePrimaryScreenSize(start.options.scale);
  UseMessageBoxReports();
  return WithSettings(TKeysWritten::kSaversAndPresent, true, [&] {
    ApplyCommandLineSettings(start.line);
    return RunSaver(*app, start.options);
  });
}

// The wallpaper runs beside the saver and the dialog: its guard is its display's (below).
int RunWallpaperMode(TStart& start) {
  SeedSharedRandom(UtcMillisecondsOfDay());
  StartGlProbe("/proc/self/exe", start.options.renderer);
  const bool backgroundLayer = WaylandLayerShellOffered();
  if (!backgroundLayer && !IsSet("DISPLAY")) {
    std::fprintf(stderr,
                 "tessarine: the wallpaper needs the Wayland compositor's layer shell "
                 "(zwlr_layer_shell_v1) or an X display, and there is neither\n");
    return 1;
  }
  SayOptionProblems(start.options);
  const auto app = StartGui(start.argc, start.argv,
                            backgroundLayer ? TGuiRole::kWallpaperLayer : TGuiRole::kWallpaper);
  if (TerminationRequested()) return 0;
  if (const auto plasma = HandWallpaperToPlasma(start.line.assignments)) return *plasma;
  TWallpaperClaim claim;
  if (!claim.Take(backgroundLayer)) return 0;
  UsePrimaryScreenSize(start.options.scale);  // all day in the background: errors go to stderr
  // The wallpaper's own keys come into the file when it first runs, for its user to find.
  return WithSettings(TKeysWritten::kWallpapersToo, false, [&] {
    ApplyCommandLineSettings(start.line);
    return RunWallpaper(*app, *start.line.wallpaper, start.options);
  });
}

// The idle watcher has no window: it needs no display of its own, only the session's.
int RunIdleMode(TStart& start) {
  const TInstanceGuard guard("-idle");
  if (guard.AlreadyExists()) return 0;
  SayOptionProblems(start.options);
  KeepOffMissingOrSilentSessionBus();
  QCoreApplication app(start.argc, start.argv);
  QCoreApplication::setApplicationName(kApplicationTitle);
  QuitOnTerminationSignals(app);
  if (TerminationRequested()) return 0;
  // It knows no screen to bound the saver's keys by: it writes its own alone.
  return WithSettings(TKeysWritten::kIdleWatchersOnly, false, [&] {
    ApplyCommandLineSettings(start.line);
    return RunIdleWatcher(app, Settings.Idle.Seconds, start.line.assignments, start.options);
  });
}

// The settings dialog (`dialog`), or no window at all: the file is read and rewritten either way.
int RunWindowlessOrDialogMode(TStart& start, bool dialog) {
  const TInstanceGuard guard;
  if (guard.AlreadyExists()) return 0;
  SeedSharedRandom(UtcMillisecondsOfDay());
  const auto app = StartGui(start.argc, start.argv, TGuiRole::kWindows);
  if (TerminationRequested()) return 0;
  UsePrimaryScreenSize(start.options.scale);
  UseMessageBoxReports();
  return WithSettings(TKeysWritten::kSaversAndPresent, true,
                      [&] { return dialog ? RunSettingsDialog(*app) : 0; });
}

}  // namespace

int RunProgram(int argc, char** argv) {
  // Asked by a saver of ours whether the graphics device is worth a context (see devicechoice.h).
  if (argc == 2 && std::strcmp(argv[1], kGlProbeArgument) == 0) return AnswerGlProbe();
  CatchTerminationSignals();
  // A file-size limit (or a quota) that a write runs into must fail the write, not kill us:
  // the settings writer then reports it and keeps the old file. (The tests take this step as
  // the sign that the program runs its own code: the signals are caught by then.)
  ::signal(SIGXFSZ, SIG_IGN);
  // A window-system connection whose server went away must fail its write, so that the lost
  // display is reported and we end with 1; a default SIGPIPE would kill us mid-write instead.
  ::signal(SIGPIPE, SIG_IGN);
  const TCommandLine line = ParseCommandLine(argc, argv);
  if (line.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (!line.problem.empty()) {
    std::fprintf(stderr, "tessarine: %s (see --help)\n", line.problem.c_str());
    return 2;
  }
  if (line.autostart) return RunAutostart(line, argv[0]);
  TStart start{argc, argv, line, RunOptionsFromEnvironment()};
  InjectFaultsOf(start.options);
  if (line.wallpaper) return RunWallpaperMode(start);
  if (line.idle) return RunIdleMode(start);
  switch (RunModeOf(RunSwitchOf(line.hasRunSwitch ? argv[1] : nullptr))) {
    case RunMode::kSaver:
      return RunSaverMode(start);
    case RunMode::kSettingsDialog:
      return RunWindowlessOrDialogMode(start, true);
    case RunMode::kNone:
      return RunWindowlessOrDialogMode(start, false);
  }
  return 0;
}

}  // namespace tess
