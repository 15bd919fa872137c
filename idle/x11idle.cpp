/*
 * Polls the X server's idle time through its own xcb connection, using a single-shot precise timer
 * that Check sets anew on each run. While the user is active, the next reading is put off until
 * the idle time can first reach the threshold. Once the user is idle, the time is read each
 * second, and input shows up as the idle time going down. ScreenSaverDaemonRuns is a separate,
 * blocking look at the root window's children.
 */
#include "idle/x11idle.h"

#include <xcb/screensaver.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tess {

namespace {

constexpr int64_t kWhileIdleMs = 1000;  // how often input is looked for once the user is idle

}  // namespace

std::unique_ptr<TX11IdleSource> TX11IdleSource::Open(std::chrono::milliseconds idleAfter) {
  const char* display = std::getenv("DISPLAY");
  // xcb_connect with no name also uses DISPLAY, so an unset or empty value gives no source without
  // even trying.
  if (display == nullptr || *display == '\0') return nullptr;
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  // xcb_connect returns a connection object even on failure, and it must still be freed.
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  const xcb_query_extension_reply_t* extension =
      xcb_get_extension_data(connection, &xcb_screensaver_id);
  if (extension == nullptr || extension->present == 0) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return std::unique_ptr<TX11IdleSource>(new TX11IdleSource(connection, idleAfter));
}

TX11IdleSource::TX11IdleSource(xcb_connection_t* connection, std::chrono::milliseconds idleAfter)
    : connection_(connection), idleAfterMs_(idleAfter.count()) {
  // This is the first screen's root, whose idle time the extension reports.
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  check_.setSingleShot(true);
  check_.setTimerType(Qt::PreciseTimer);  // a coarse timer may be 5 % late: 30 s in 600
  connect(&check_, &QTimer::timeout, this, [this] { Check(); });
  // The first reading comes from the event loop, once the constructor is done.
  check_.start(0);
}

TX11IdleSource::~TX11IdleSource() {
  xcb_disconnect(connection_);
}

bool TX11IdleSource::ScreenSaverDaemonRuns() const {
  // xscreensaver's daemon marks a window of its own among the root's children.
  constexpr char kMark[] = "_SCREENSAVER_VERSION";
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      connection_, xcb_intern_atom(connection_, 1, sizeof kMark - 1, kMark), nullptr);
  if (atom == nullptr) return false;
  const xcb_atom_t mark = atom->atom;
  std::free(atom);
  if (mark == XCB_ATOM_NONE) return false;  // nobody ever named it
  xcb_query_tree_reply_t* tree =
      xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr);
  if (tree == nullptr) return false;
  const xcb_window_t* children = xcb_query_tree_children(tree);
  const int count = xcb_query_tree_children_length(tree);
  std::vector<xcb_get_property_cookie_t> asked;
  asked.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i)
    asked.push_back(xcb_get_property(connection_, 0, children[i], mark, XCB_ATOM_ANY, 0, 0));
  std::free(tree);
  bool marked = false;
  for (const xcb_get_property_cookie_t& cookie : asked) {
    xcb_get_property_reply_t* property = xcb_get_property_reply(connection_, cookie, nullptr);
    // A window without the property answers with the type NONE.
    marked = marked || (property != nullptr && property->type != XCB_ATOM_NONE);
    std::free(property);
  }
  return marked;
}

void TX11IdleSource::Check() {
  xcb_screensaver_query_info_reply_t* info = xcb_screensaver_query_info_reply(
      connection_, xcb_screensaver_query_info(connection_, root_), nullptr);
  if (info == nullptr) {
    if (OnLost) OnLost("the X display closed");
    return;
  }
  const int64_t idleMs = info->ms_since_user_input;
  std::free(info);
  if (!idle_) {
    if (idleMs >= idleAfterMs_) {
      idle_ = true;
      lastIdleMs_ = idleMs;
      if (OnIdle) OnIdle();
      check_.start(static_cast<int>(kWhileIdleMs));
    } else {
      // Nothing can change before then: input only makes the idle time shorter.
      check_.start(static_cast<int>(idleAfterMs_ - idleMs));
    }
    return;
  }
  // Idle time only grows while there is no input, so any drop from the last reading means input
  // came. For example, a reading of 601000 followed by one of 400.
  if (idleMs < lastIdleMs_) {
    idle_ = false;
    if (OnActive) OnActive();
    // The wait is counted from that input: 600000 − 400 gives 599600 ms. The max keeps a threshold
    // below one second from giving a negative wait.
    check_.start(static_cast<int>(std::max<int64_t>(idleAfterMs_ - idleMs, 0)));
    return;
  }
  lastIdleMs_ = idleMs;
  check_.start(static_cast<int>(kWhileIdleMs));
}

}  // namespace tess
