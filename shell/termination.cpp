#include "shell/termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

namespace tess {

namespace {

constexpr unsigned kGraceSeconds = 3;

int gSignalPipe[2] = {-1, -1};
int gSignal = 0;
volatile sig_atomic_t gPendingSignal = 0;  // the first signal, as the handler saw it

void RestoreDefaultAndRaise(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, signal);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(signal);
}

// The grace period ran out: only async-signal-safe calls from here.
void OnGraceOver(int) {
  constexpr char kSaid[] = "tessarine: did not end within 3 s of the signal: ending now\n";
  (void)!::write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
  const int signal = gPendingSignal;
  if (signal == SIGUSR1) ::_exit(0);
  RestoreDefaultAndRaise(signal);
  ::_exit(128 + signal);  // the signal was blocked somewhere after all
}

void OnSignal(int signal) {
  const int saved = errno;
  if (gPendingSignal == 0) {
    gPendingSignal = signal;
    ::alarm(kGraceSeconds);
  }
  const char byte = static_cast<char>(signal);
  (void)!::write(gSignalPipe[1], &byte, 1);
  errno = saved;
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchTerminationSignals() {
  if (gSignalPipe[0] >= 0 || ::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  Handle(SIGALRM, OnGraceOver);
  for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
    Handle(signal, OnSignal);
}

void QuitOnTerminationSignals(QCoreApplication& app) {
  CatchTerminationSignals();
  if (gSignalPipe[0] < 0) return;
  // A byte that waits already (a signal during the start) wakes the notifier at once.
  auto* notifier = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
  QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
    char bytes[16];
    ssize_t n;
    while ((n = ::read(gSignalPipe[0], bytes, sizeof bytes)) > 0) {
    }
    TerminationRequested();
    QCoreApplication::exit(0);
  });
}

bool TerminationRequested() {
  const int signal = gPendingSignal;
  // The first signal decides; SIGUSR1 ends with status 0.
  if (gSignal == 0 && signal != SIGUSR1) gSignal = signal;
  return signal != 0;
}

int TerminationSignal() {
  return gSignal;
}

void DieByTerminationSignal() {
  ::alarm(0);              // everything ended in time
  TerminationRequested();  // also a signal that came where no loop ran
  if (gSignal != 0) RestoreDefaultAndRaise(gSignal);
}

}  // namespace tess
