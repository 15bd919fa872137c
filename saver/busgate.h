#pragma once
// Waits, without holding the event loop up, for a D-Bus bus to answer its greeting, and only then
// lets the caller connect: a bus whose socket accepts connections and never answers would hang
// whoever connects to it. A bus that answers (or whose address is not a Unix socket, which the
// library is left to try) runs `ready`; one that refuses runs nothing; one that stays silent for
// `limit` runs `silent` with its address.
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace tess {

class TBusGreeting;

// As long as a display may take to answer.
inline constexpr std::chrono::seconds kBusAnswerLimit{5};

class TBusGate : public QObject {
  Q_OBJECT

 public:
  // Runs `ready` from the event loop (or before returning, when the answer is known at once).
  TBusGate(const std::string& address, std::function<void()> ready,
           std::function<void(const std::string& address)> silent,
           std::chrono::milliseconds limit = kBusAnswerLimit);
  ~TBusGate() override;

 private:
  void Step();
  void End();

  std::unique_ptr<TBusGreeting> greeting_;
  std::unique_ptr<QSocketNotifier> read_, write_;
  QTimer limit_;
  std::function<void()> ready_;
};

}  // namespace tess
