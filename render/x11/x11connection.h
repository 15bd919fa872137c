#pragma once
// The process's own connection to the X server, beside Qt's. Every window we draw into directly,
// every visibility watch, the screen information of a daemon's window and EGL share it: one Xlib
// display (EGL wants one) whose XCB connection carries the rest. Events come to every listener,
// so that reading them for one (a frame's round trip, a visibility question) takes none away
// from another.
#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

struct _XDisplay;
class QSocketNotifier;

namespace tess {

class TX11Connection {
 public:
  // The process's connection: opened by the first that asks while nobody holds it, closed when
  // the last holder lets go. Null where the X display of $DISPLAY cannot be reached.
  static std::shared_ptr<TX11Connection> Shared();
  ~TX11Connection();
  TX11Connection(const TX11Connection&) = delete;
  TX11Connection& operator=(const TX11Connection&) = delete;

  xcb_connection_t* Xcb() const { return xcb_; }
  _XDisplay* Xlib() const { return display_; }
  int FileDescriptor() const;
  // Whether the server went away; looked at without reading the connection, so safe on any
  // thread (a driver's call may hang on it).
  bool Broken() const;

  using TEventHandler = std::function<void(const xcb_generic_event_t&)>;
  using TWakeHandler = std::function<void()>;
  // From now on `onEvent` gets every event and error the connection reads; `onWake`, where
  // given, is called from the event loop after some came in, to look at what they changed.
  // Returns the key that Forget takes.
  int Listen(TEventHandler onEvent, TWakeHandler onWake = {});
  void Forget(int key);
  // Reads what waits (and what a reply brought in with it) and hands it to the listeners.
  void Dispatch();
  // Hands out only what came in with replies already read: no call to the server.
  void DispatchQueued();
  // Asks for `mask`'s events of `window` besides those asked for before over this connection
  // (a client has one event mask per window: asking again would replace it).
  void SelectEvents(uint32_t window, uint32_t mask);
  // Forgets what was asked for a window that is gone (others' windows come and go all day).
  void ForgetWindow(uint32_t window) { selected_.erase(window); }

  // Runs `release` once before the connection closes, whatever asks how often under `key`: what
  // was made over the connection (EGL's display) goes before it.
  void BeforeClose(const void* key, std::function<void()> release);

 private:
  TX11Connection(_XDisplay* display);
  void HandOut(xcb_generic_event_t* (*next)(xcb_connection_t*));
  void WakeListeners();

  _XDisplay* display_;
  xcb_connection_t* xcb_;
  struct TListener {
    TEventHandler onEvent;
    TWakeHandler onWake;
  };
  std::map<int, TListener> listeners_;
  int nextKey_ = 1;
  bool wakePending_ = false;
  bool brokenTold_ = false;
  std::unique_ptr<QSocketNotifier> notifier_;  // with the first listener that wants waking
  std::map<const void*, std::function<void()>> releases_;
  std::map<uint32_t, uint32_t> selected_;  // event masks asked for, by window
};

}  // namespace tess
