#pragma once
// SIGTERM, SIGINT and SIGHUP end the program cleanly through its event loop: a screen-saver
// daemon ends its saver this way, and so may a user. The handler only writes to a pipe; the loop
// reads it and quits, so windows close and the cursor comes back as on any other exit. Then the
// program dies by that same signal, as the daemons expect of a saver they ended (an exit status
// of 0 would be "exited abnormally" to them).
//
// SIGUSR1 is a locker's "start afresh" (xsecurelock sends it when its password prompt closes):
// the same clean end, but with status 0, so that the locker starts its saver again instead of
// finding it killed.
//
// A signal is never ignored for long: when the loop has not ended 3 seconds after it (a graphics
// driver call that does not return, say), the process ends by that signal there and then.

class QCoreApplication;

namespace tess {

// Catches the signals from here on, before anything that can take time (a display or a bus that
// is slow to answer, the GUI layer's start): a signal that comes then is held for the loop, so
// that it ends the program as it would a running one (SIGUSR1 with status 0).
void CatchTerminationSignals();
// From now on a caught signal, also one that came before, ends `app`'s event loop.
void QuitOnTerminationSignals(QCoreApplication& app);
// Whether a signal came that is to end the program; for starts that would go on without a loop.
bool TerminationRequested();

// The signal that ended the event loop, or 0 when none did (or it was SIGUSR1).
int TerminationSignal();

// Called once everything is cleaned up: the grace period ends, and with a signal received, its
// default action is restored and the signal raised again, which ends the process by it.
void DieByTerminationSignal();

}  // namespace tess
