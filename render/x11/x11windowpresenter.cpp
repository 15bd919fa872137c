/*
 * Draws frames through a TX11Blitter into a window that a screen-saver daemon owns, and follows
 * that window's size, its destruction and the refresh rate of its monitor. The constructor reads
 * the screen, primary monitor and DPI, subscribes to RandR changes, makes a pacer and registers a
 * listener. Take only records what events say. ProcessEvents applies it after dispatching, between
 * frames, and reports whether the window still lives. Present draws nothing once alive_ is false.
 */
#include "render/x11/x11windowpresenter.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>

#include "core/windowid.h"

#include "render/pacing/framepacer.h"
#include "render/x11/x11blitter.h"
#include "render/x11/x11connection.h"
#include "render/x11/x11screeninfo.h"

namespace tess {

std::optional<uint32_t> DaemonWindowFromEnvironment(std::string& problem) {
  problem.clear();
  const char* text = std::getenv("XSCREENSAVER_WINDOW");
  if (text == nullptr || *text == '\0') return std::nullopt;
  const auto id = ParseWindowNumber(text);
  // `problem` is set only when the variable has text that parses to no window; unset or empty
  // leaves it empty.
  if (!id) problem = std::string("XSCREENSAVER_WINDOW='") + text + "' names no window";
  return id;
}

TX11WindowPresenter::TX11WindowPresenter(std::unique_ptr<TX11Blitter> blitter, bool limiterOnly)
    : blitter_(std::move(blitter)),
      size_(blitter_->InitialWidth(), blitter_->InitialHeight()),
      limiterOnly_(limiterOnly) {
  xcb_connection_t* connection = blitter_->Connection();
  const uint32_t root = blitter_->Root();
  screen_ = RootRect(connection, root).size();
  primaryMonitor_ = PrimaryMonitorRect(connection, root).size();
  dpi_ = XftDpi(connection, root);
  // -1 without RandR, which makes Take skip the RandR checks.
  refreshEvents_ = SelectRefreshChanges(connection, root);
  FollowRefresh();
  SayWhenBounded();
  // The listener captures `this`, and the destructor removes it; wake_ stays empty until
  // WhenEventsCome.
  listener_ =
      blitter_->SharedConnection().Listen([this](const xcb_generic_event_t& event) { Take(event); },
                                          [this] {
                                            if (wake_) wake_();
                                          });
}

void TX11WindowPresenter::FollowRefresh() {
  xcb_connection_t* connection = blitter_->Connection();
  const uint32_t root = blitter_->Root();
  const QPoint origin = OriginOnRoot(connection, blitter_->Window(), root);
  // The refresh of the monitor the window's middle is on; 60 per second when nobody can tell.
  const QSize visible = Bounded(size_);
  // Example: a window at (100,50) showing 800x600 is looked up at (500,350).
  double hz =
      RefreshRateAt(connection, root, origin + QPoint(visible.width() / 2, visible.height() / 2));
  if (hz <= 0) hz = 60.0;
  // An unchanged rate keeps the current pacer instead of replacing it on every RandR event.
  if (pacer_ && hz == pacedHz_) return;
  pacer_ = CreateDisplayPacer(hz, limiterOnly_);
  pacedHz_ = hz;
}

void TX11WindowPresenter::SayWhenBounded() {
  // Said once: a daemon that keeps resizing its window must not fill the log.
  if (Bounded(size_) == size_ || saidBounded_) return;
  saidBounded_ = true;
  std::fprintf(stderr,
               "tessarine: the window 0x%x is %dx%d, larger than the screen: frames are %dx%d\n",
               blitter_->Window(), size_.width(), size_.height(), Bounded(size_).width(),
               Bounded(size_).height());
  std::fflush(stderr);
}

TX11WindowPresenter::~TX11WindowPresenter() {
  blitter_->SharedConnection().Forget(listener_);
}

std::unique_ptr<TX11WindowPresenter> TX11WindowPresenter::Attach(uint32_t window,
                                                                 const TRunOptions& options,
                                                                 TX11Blitter::TFailure& failure) {
  auto blitter = TX11Blitter::Open(window, true, options.sharedMemory, failure);
  if (!blitter) return nullptr;
  return std::unique_ptr<TX11WindowPresenter>(
      new TX11WindowPresenter(std::move(blitter), options.limiterOnly));
}

uint32_t TX11WindowPresenter::Window() const {
  return blitter_->Window();
}

void TX11WindowPresenter::WhenEventsCome(std::function<void()> wake) {
  wake_ = std::move(wake);
}

QImage TX11WindowPresenter::AllocateBackBuffer(QSize size) {
  return blitter_->AllocateBackBuffer(size.width(), size.height());
}

void TX11WindowPresenter::Present(const QImage& back, TPresentParts parts, QPoint offset) {
  // After the window went away, frames are dropped instead of drawn.
  if (alive_) blitter_->Put(back, parts, offset, size_);
}

void TX11WindowPresenter::AwaitPresented() {
  blitter_->AwaitPut();
}

void TX11WindowPresenter::Take(const xcb_generic_event_t& event) {
  const uint8_t type = event.response_type & 0x7F;
  // RandR event codes are offsets from its first event: with first event b, screen change is b+0
  // and notify is b+1.
  if (refreshEvents_ >= 0 && (type == refreshEvents_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
                              type == refreshEvents_ + XCB_RANDR_NOTIFY)) {
    refreshChanged_ = true;
  }
  // Response type 0 is an X error; only BadWindow or BadDrawable about our window means it is
  // gone, and other errors are ignored.
  if (type == 0) {
    const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
    if ((error.error_code == XCB_WINDOW || error.error_code == XCB_DRAWABLE) &&
        error.resource_id == blitter_->Window()) {
      alive_ = false;
      gone_ = "the screen-saver window went away";
    }
  } else if (type == XCB_DESTROY_NOTIFY) {
    if (reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window != blitter_->Window())
      return;
    alive_ = false;
    gone_ = "the screen-saver window went away";
  } else if (type == XCB_CONFIGURE_NOTIFY) {
    const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(event);
    // Taken when the events are processed, between frames, not in the middle of one.
    if (configure.window == blitter_->Window()) newSize_ = QSize(configure.width, configure.height);
  }
}

bool TX11WindowPresenter::ProcessEvents(std::string& reason) {
  xcb_connection_t* connection = blitter_->Connection();
  blitter_->SharedConnection().Dispatch();
  // Checking alive_ first keeps the first reason given.
  if (alive_ && xcb_connection_has_error(connection)) {
    alive_ = false;
    gone_ = "the connection to the X display broke";
  }
  // An invalid newSize_ means no size change came since the last call.
  if (newSize_.isValid() && newSize_ != size_) {
    size_ = newSize_;
    SayWhenBounded();
  }
  newSize_ = QSize();
  if (alive_ && refreshChanged_) FollowRefresh();
  refreshChanged_ = false;
  // `reason` is empty while the window is alive.
  reason = gone_;
  return alive_;
}

}  // namespace tess
