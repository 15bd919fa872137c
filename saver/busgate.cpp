/*
 * Drives one TBusGreeting with a read notifier, a write notifier and a one-shot timer until its
 * answer stops being silent. Then End drops everything and calls `ready` for an answer or an
 * ungreeted address. If the answer is already known in the constructor, End runs before the
 * constructor returns. On timeout only `silent` runs.
 */
#include "saver/busgate.h"

#include <QSocketNotifier>

#include "core/busprobe.h"

namespace tess {

TBusGate::TBusGate(const std::string& address, std::function<void()> ready,
                   std::function<void(const std::string&)> silent, std::chrono::milliseconds limit)
    : greeting_(std::make_unique<TBusGreeting>(address)), ready_(std::move(ready)) {
  // Any answer other than silent is final here, so the notifiers and timer are never made.
  if (greeting_->Answer() != TBusAnswer::kSilent) {
    End();  // answered at once (nothing there), or not a socket we greet
    return;
  }
  read_ = std::make_unique<QSocketNotifier>(greeting_->Socket(), QSocketNotifier::Read);
  write_ = std::make_unique<QSocketNotifier>(greeting_->Socket(), QSocketNotifier::Write);
  connect(read_.get(), &QSocketNotifier::activated, this, [this] { Step(); });
  connect(write_.get(), &QSocketNotifier::activated, this, [this] { Step(); });
  limit_.setSingleShot(true);
  connect(&limit_, &QTimer::timeout, this, [this, address, silent = std::move(silent)] {
    read_.reset();
    write_.reset();
    greeting_.reset();
    if (silent) silent(address);
  });
  limit_.start(limit);
}

TBusGate::~TBusGate() = default;

void TBusGate::Step() {
  // The timeout may already have dropped the greeting while a notifier activation was still
  // queued.
  if (!greeting_) return;
  greeting_->Step();
  // A socket stays writable, so a live write notifier would call Step over and over once nothing
  // is left to send.
  if (write_ && !greeting_->WantsWrite()) write_->setEnabled(false);
  if (greeting_->Answer() != TBusAnswer::kSilent) End();
}

void TBusGate::End() {
  limit_.stop();
  read_.reset();
  write_.reset();
  const TBusAnswer answer = greeting_->Answer();
  greeting_.reset();
  // Any other answer, a refusal among them, runs nothing.
  if (answer == TBusAnswer::kAnswers || answer == TBusAnswer::kNotGreeted) ready_();
}

}  // namespace tess
