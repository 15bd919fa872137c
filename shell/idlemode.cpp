/*
 * Runs a windowless idle watcher that starts and ends the saver as a separate process. The X
 * display is opened first and asked whether xscreensaver runs. The session bus is asked for the
 * MATE and Xfce saver services, and the watcher ends at once when any of these already starts
 * savers. Otherwise the first idle source that answers (GNOME's idle monitor, then Wayland idle
 * notifications, then the X source) feeds TIdleWatcher. The watcher drives TSaverProcess, and its
 * state is shown on the bus through TScreenSaverService when that name can be taken. Session locks
 * and the loss of the source also go to the watcher, until the loop ends.
 */
#include "shell/idlemode.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>

#include "idle/idlewatcher.h"
#include "idle/mutteridle.h"
#include "idle/screensaverservice.h"
#include "idle/sessionlock.h"
#include "idle/x11idle.h"
#include "shell/displayprobe.h"
#include "shell/guistart.h"
#include "shell/instanceguard.h"
#ifdef TESSARINE_WAYLAND_IDLE
#include "idle/waylandidle.h"
#endif

namespace tess {

namespace {

using std::chrono::milliseconds;

// How long the X server may take to answer the probe before it is passed over, so a display that
// never answers cannot hang the start.
constexpr milliseconds kDisplayAnswerLimit{5000};
constexpr milliseconds kWaylandAnswerLimit{1000};
constexpr int kSaverEndMs = 5000;  // after SIGTERM, before SIGKILL

// The saver, started as a daemon starts one: a process of its own, `tessarine -s`.
class TSaverProcess {
 public:
  // The child gets `-s`, then `--set <assignment>` for each assignment; {"A=1"} gives `-s --set
  // A=1`. Forwarded channels send its output to ours.
  explicit TSaverProcess(const std::vector<std::string>& assignments) {
    arguments_ << QStringLiteral("-s");
    for (const std::string& assignment : assignments)
      arguments_ << QStringLiteral("--set") << QString::fromStdString(assignment);
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
    kill_.setSingleShot(true);
    // Single-shot escalation armed by End; the finished handler stops it when the saver ends in
    // time.
    QObject::connect(&kill_, &QTimer::timeout, [this] { process_.kill(); });
    QObject::connect(&process_, &QProcess::finished, [this] {
      kill_.stop();
      if (OnEnded) OnEnded();
    });
    // Qt emits no finished signal when a process fails to start, so OnEnded is called here
    // instead; otherwise the watcher would wait for a saver that never ran.
    QObject::connect(&process_, &QProcess::errorOccurred, [this](QProcess::ProcessError error) {
      if (error != QProcess::FailedToStart) return;
      std::fprintf(stderr, "tessarine: the saver did not start: %s\n",
                   qPrintable(process_.errorString()));
      std::fflush(stderr);
      if (OnEnded) OnEnded();
    });
  }
  // Blocks for up to kSaverEndMs plus one second. OnEnded is cleared first because the watcher and
  // service it calls are destroyed before this object in RunIdleWatcher, and waitForFinished can
  // still emit finished.
  ~TSaverProcess() {
    OnEnded = nullptr;  // who listened goes first
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(kSaverEndMs)) process_.kill();
    process_.waitForFinished(1000);
  }
  TSaverProcess(const TSaverProcess&) = delete;
  TSaverProcess& operator=(const TSaverProcess&) = delete;

  void Start() {
    started_.start();
    process_.start(QCoreApplication::applicationFilePath(), arguments_);
  }
  // Does not block, unlike the destructor: kill_ sends SIGKILL if the saver outlives the grace
  // time.
  void End() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    kill_.start(kSaverEndMs);
  }
  // Whole seconds, truncated: 2999 ms elapsed gives 2. The result is 0 while no saver runs.
  uint32_t Seconds() const {
    return process_.state() == QProcess::NotRunning
               ? 0
               : static_cast<uint32_t>(started_.elapsed() / 1000);
  }

  std::function<void()> OnEnded;

 private:
  QStringList arguments_;
  QProcess process_;
  QTimer kill_;
  QElapsedTimer started_;
};

// The saver daemon that already starts savers in this session, if one does.
std::optional<std::string> DaemonAtWork(const TX11IdleSource* x11) {
  // xscreensaver is found through the X display; the MATE and Xfce daemons are found by the names
  // they hold on the session bus.
  if (x11 != nullptr && x11->ScreenSaverDaemonRuns()) return "xscreensaver";
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return std::nullopt;
  for (const auto& [name, daemon] : {std::pair{"org.mate.ScreenSaver", "mate-screensaver"},
                                     std::pair{"org.xfce.ScreenSaver", "xfce4-screensaver"}}) {
    if (bus.interface()->isServiceRegistered(QString::fromLatin1(name))) return daemon;
  }
  return std::nullopt;
}

std::unique_ptr<TX11IdleSource> OpenX11Source(milliseconds idleAfter) {
  // Without DISPLAY, or without an answer within kDisplayAnswerLimit, there is no X source.
  if (!IsSet("DISPLAY")) return nullptr;
  TXDisplayProbe probe;
  if (probe.Probe(kDisplayAnswerLimit) != TDisplayAnswer::kAnswers) return nullptr;
  return TX11IdleSource::Open(idleAfter);
}

// The first source that answers; `x11` (the X display's, opened first to ask it whether
// xscreensaver runs there) is the last.
std::unique_ptr<IIdleSource> ChooseSource(milliseconds idleAfter,
                                          std::unique_ptr<TX11IdleSource> x11) {
  // The order of the checks sets the preference: GNOME's monitor, then Wayland, then X.
  if (auto mutter = TMutterIdleSource::Open(idleAfter)) return mutter;
#ifdef TESSARINE_WAYLAND_IDLE
  // Asked only when the compositor lists the notifier global within kWaylandAnswerLimit.
  if (IsSet("WAYLAND_DISPLAY") &&
      WaylandDisplayOffers("ext_idle_notifier_v1", kWaylandAnswerLimit)) {
    if (auto wayland = TWaylandIdleSource::Open(idleAfter)) return wayland;
  }
#endif
  // May be null, which means no source at all.
  return x11;
}

}  // namespace

int RunIdleWatcher(QCoreApplication& app, int idleSeconds,
                   const std::vector<std::string>& assignments, const TRunOptions& options) {
  const bool stats = options.stats;
  const auto say = [stats](const std::string& what) {
    if (!stats) return;
    std::fprintf(stderr, "tessarine: idle watcher: %s\n", what.c_str());
    std::fflush(stderr);
  };
  // Widened before multiplying: 300 s gives 300000 ms.
  const milliseconds idleAfter{static_cast<int64_t>(idleSeconds) * 1000};
  std::unique_ptr<TX11IdleSource> x11 = OpenX11Source(idleAfter);
  // The X source is opened before this check because the check uses it; it is then handed on as
  // the last choice.
  if (const auto daemon = DaemonAtWork(x11.get())) {
    std::printf("tessarine: %s already starts the screen saver here: the idle watcher ends\n",
                daemon->c_str());
    return 0;
  }
  std::unique_ptr<IIdleSource> source = ChooseSource(idleAfter, std::move(x11));
  if (!source) {
    std::fprintf(stderr,
                 "tessarine: the idle watcher cannot tell when the user is idle here: no GNOME "
                 "idle monitor on the session bus, no Wayland compositor offering "
                 "ext-idle-notify-v1, no X display with the MIT-SCREEN-SAVER extension\n");
    return 1;
  }
  say("idle after " + std::to_string(idleSeconds) + " s, told by " + source->Name());

  TSaverProcess saver(assignments);
  std::unique_ptr<TScreenSaverService> service;
  // The callbacks are: start the saver and announce it, end the saver, whether another instance
  // holds the plain guard, and the stats line. The start callback tests `service` because the
  // service may not exist yet or may have been dropped.
  TIdleWatcher watcher({[&] {
                          saver.Start();
                          if (service) service->SayActive(true);
                        },
                        [&] { saver.End(); }, [] { return TInstanceGuard::HeldElsewhere(); }, say});
  // Set after the watcher exists, because it reports into it.
  saver.OnEnded = [&] {
    watcher.SaverEnded();
    if (service) service->SayActive(false);
  };
  // Built after the watcher because its state callbacks read the watcher and the saver's running
  // time.
  service = std::make_unique<TScreenSaverService>(TScreenSaverService::TState{
      [&] { return watcher.SaverRunning(); }, [&] { return saver.Seconds(); },
      [&](bool active) { watcher.AskedActive(active); }});
  if (service->Offer()) {
    say("offers org.freedesktop.ScreenSaver");
    service->OnHeldChanged = [&](const std::string& what) {
      say(what);
      watcher.Held(service->Held());
    };
  } else {
    service.reset();  // the desktop offers it, and folds its requests into its idle time
  }
  TSessionLock lock;
  lock.OnLocked = [&](bool locked) { watcher.Locked(locked); };
  lock.OnTakeOver = [&](const std::string& why) { watcher.DesktopTakesOver(why); };

  // Stays 0 unless the idle source is lost.
  int status = 0;
  source->OnIdle = [&] { watcher.UserIdle(); };
  source->OnActive = [&] { watcher.UserActive(); };
  source->OnLost = [&](const std::string& why) {
    std::fprintf(stderr, "tessarine: %s: the idle watcher ends\n", why.c_str());
    status = 1;
    app.exit(1);
  };
  app.exec();
  return status;
}

}  // namespace tess
