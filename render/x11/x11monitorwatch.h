#pragma once
// Tells when RandR says the X screen's monitors changed, over the process's X connection. The GUI
// layer's screens follow RandR too, but some of its versions drop the second of two changes that
// come together (a monitor taken away and made again at another size): a window sized by them
// would keep the old size. Whoever holds this watch asks RandR itself after every change
// (MonitorRectNamed).
#include <cstdint>
#include <functional>
#include <memory>

namespace tess {

class TX11Connection;

class TX11MonitorWatch {
 public:
  // Null where there is no X display. `changed` runs from the event loop after RandR
  // said something changed.
  static std::unique_ptr<TX11MonitorWatch> Open(std::function<void()> changed);
  ~TX11MonitorWatch();
  TX11MonitorWatch(const TX11MonitorWatch&) = delete;
  TX11MonitorWatch& operator=(const TX11MonitorWatch&) = delete;

 private:
  explicit TX11MonitorWatch(std::shared_ptr<TX11Connection> connection);

  std::shared_ptr<TX11Connection> connection_;
  uint32_t root_ = 0;
  int firstEvent_ = -1;  // RandR's first event number; -1 without RandR
  int listener_ = 0;
  bool changed_ = false;
};

}  // namespace tess
