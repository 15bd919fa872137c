#pragma once
// The Wayland compositor's idle notifications (ext-idle-notify-v1: KWin, sway, Hyprland, river,
// labwc, niri): "idled" once the seat has had no input for the time asked, "resumed" at the next
// input. The compositor leaves out the time a window holds it awake (idle-inhibit).
#include <QObject>
#include <QSocketNotifier>
#include <chrono>
#include <memory>

#include "idle/idlesource.h"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;

namespace tess {

class TWaylandIdleSource : public QObject, public IIdleSource {
  Q_OBJECT

 public:
  // Null where no Wayland display answers or it offers no idle notifier.
  static std::unique_ptr<TWaylandIdleSource> Open(std::chrono::milliseconds idleAfter);
  ~TWaylandIdleSource() override;

  std::string Name() const override { return "the Wayland compositor's ext-idle-notify-v1"; }

  // For the protocol's listeners.
  void Global(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
  void Idled();
  void Resumed();

 private:
  explicit TWaylandIdleSource(wl_display* display) : display_(display) {}
  bool Start(std::chrono::milliseconds idleAfter);
  void Dispatch();

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  ext_idle_notifier_v1* notifier_ = nullptr;
  ext_idle_notification_v1* notification_ = nullptr;
  std::unique_ptr<QSocketNotifier> readable_;
};

}  // namespace tess
