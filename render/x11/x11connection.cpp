#include "render/x11/x11connection.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
// Xlib's macros (Status, Bool) after Qt's headers, which use those words.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace tess {

namespace {

// One per process by design: Xlib's error handler is the process's too.
std::mutex sharedLock;
std::weak_ptr<TX11Connection> shared;
std::atomic<Display*> ownDisplay{nullptr};
std::atomic<XErrorHandler> previousHandler{nullptr};
std::once_flag handlerInstalled;

// Xlib's default handler ends the process on any error. A window that goes away while a frame is
// swapped into it (a daemon's, or ours as the saver closes) gives one on our connection: the
// swap then fails and the frames go back to the processor. Errors on other connections (Qt's) go
// to whoever handled them before.
int IgnoreErrorsOnOwnConnection(Display* display, XErrorEvent* event) {
  if (display == ownDisplay.load()) return 0;
  XErrorHandler previous = previousHandler.load();
  return previous != nullptr ? previous(display, event) : 0;
}

}  // namespace

std::shared_ptr<TX11Connection> TX11Connection::Shared() {
  const std::lock_guard guard(sharedLock);
  if (auto connection = shared.lock()) return connection;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return nullptr;
  std::shared_ptr<TX11Connection> connection(new TX11Connection(display));
  shared = connection;
  return connection;
}

TX11Connection::TX11Connection(Display* display)
    : display_(display), xcb_(XGetXCBConnection(display)) {
  // Events are read through XCB, by Dispatch: Xlib must not queue them where XCB cannot see.
  XSetEventQueueOwner(display_, XCBOwnsEventQueue);
  ownDisplay = display_;
  std::call_once(handlerInstalled,
                 [] { previousHandler = XSetErrorHandler(IgnoreErrorsOnOwnConnection); });
}

TX11Connection::~TX11Connection() {
  notifier_.reset();
  for (auto& [key, release] : releases_)
    release();
  ownDisplay = nullptr;
  XCloseDisplay(display_);
}

int TX11Connection::FileDescriptor() const {
  return xcb_get_file_descriptor(xcb_);
}

bool TX11Connection::Broken() const {
  pollfd connection{FileDescriptor(), POLLRDHUP, 0};
  return ::poll(&connection, 1, 0) > 0 &&
         (connection.revents & (POLLHUP | POLLERR | POLLRDHUP | POLLNVAL)) != 0;
}

int TX11Connection::Listen(TEventHandler onEvent, TWakeHandler onWake) {
  const int key = nextKey_++;
  const bool wakes = static_cast<bool>(onWake);
  listeners_[key] = {std::move(onEvent), std::move(onWake)};
  if (wakes && !notifier_ && QCoreApplication::instance() != nullptr) {
    notifier_ = std::make_unique<QSocketNotifier>(FileDescriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Dispatch(); });
  }
  return key;
}

void TX11Connection::Forget(int key) {
  listeners_.erase(key);
}

void TX11Connection::Dispatch() {
  HandOut(xcb_poll_for_event);
}

void TX11Connection::DispatchQueued() {
  HandOut(xcb_poll_for_queued_event);
}

void TX11Connection::HandOut(xcb_generic_event_t* (*next)(xcb_connection_t*)) {
  bool any = false;
  while (xcb_generic_event_t* event = next(xcb_)) {
    any = true;
    // A listener's handler may make or forget others: each event goes to those there before it.
    std::vector<TEventHandler> handlers;
    handlers.reserve(listeners_.size());
    for (const auto& [key, listener] : listeners_)
      handlers.push_back(listener.onEvent);
    for (const TEventHandler& handler : handlers)
      if (handler) handler(*event);
    std::free(event);
  }
  if (xcb_connection_has_error(xcb_) != 0 && !brokenTold_) {
    // Told once: a closed connection stays readable, and the listeners woken would dispatch
    // again and be woken again.
    brokenTold_ = true;
    if (notifier_) notifier_->setEnabled(false);
    any = true;
  }
  if (any) WakeListeners();
}

void TX11Connection::SelectEvents(uint32_t window, uint32_t mask) {
  uint32_t& selected = selected_[window];
  if ((selected | mask) == selected && selected != 0) return;
  selected |= mask;
  xcb_change_window_attributes(xcb_, window, XCB_CW_EVENT_MASK, &selected);
}

void TX11Connection::WakeListeners() {
  if (wakePending_ || !notifier_) return;
  wakePending_ = true;
  // Queued: a listener woken looks again (and may dispatch), never inside a dispatch.
  QTimer::singleShot(0, notifier_.get(), [this] {
    wakePending_ = false;
    std::vector<TWakeHandler> wakes;
    for (const auto& [key, listener] : listeners_)
      if (listener.onWake) wakes.push_back(listener.onWake);
    for (const TWakeHandler& wake : wakes)
      wake();
  });
}

void TX11Connection::BeforeClose(const void* key, std::function<void()> release) {
  releases_.try_emplace(key, std::move(release));
}

}  // namespace tess
