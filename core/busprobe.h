#pragma once
// Whether a D-Bus bus answers at all. A bus whose socket accepts connections and never answers
// (a stopped dbus-daemon, a socket nobody serves) would hang whoever connects to it: the GUI
// layer's first connection waits without a limit. So the bus is greeted first, as every client
// greets it (the authentication's first line), and its first word is awaited within a limit.
// Only Unix socket addresses are greeted; other kinds are left to the library that connects.
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace tess {

enum class TBusAnswer {
  kAnswers,      // it said something: it is served
  kRefuses,      // nothing listens there (the library fails at once too)
  kSilent,       // no word within the limit
  kInterrupted,  // a signal came while waiting
  kNotGreeted,   // no Unix socket address: left to the library
};

// A Unix socket of a bus address: a path, or a name in the abstract namespace.
struct TBusSocket {
  std::string name;
  bool abstract = false;
};

// The Unix sockets a bus address names, in its order (addresses are separated by ';', their
// values percent-escaped); others (tcp:, launchd:, disabled:) are left out.
std::vector<TBusSocket> UnixSocketsOf(std::string_view address);

// The system bus's address: $DBUS_SYSTEM_BUS_ADDRESS, else the well-known socket.
std::string SystemBusAddress();

// One greeting of a bus, without waiting: connect, say the first line, read the first word.
// The caller waits for the socket (Socket(), for reading, and for writing while WantsWrite())
// and calls Step when it is ready.
class TBusGreeting {
 public:
  explicit TBusGreeting(std::string_view address);
  ~TBusGreeting();
  TBusGreeting(const TBusGreeting&) = delete;
  TBusGreeting& operator=(const TBusGreeting&) = delete;

  // -1 once the answer is known.
  int Socket() const { return fd_; }
  bool WantsWrite() const { return !sent_; }
  // What is known so far: kSilent while the bus has not answered yet.
  TBusAnswer Answer() const { return answer_; }
  // Goes on from where it stood; returns Answer().
  TBusAnswer Step();

 private:
  void Finish(TBusAnswer answer);

  int fd_ = -1;
  bool sent_ = false;
  TBusAnswer answer_ = TBusAnswer::kSilent;
};

// Greets the bus and waits at most `limit` for its answer.
TBusAnswer ProbeBus(std::string_view address, std::chrono::milliseconds limit);

}  // namespace tess
