/*
 * Finds out whether a D-Bus bus answers, without blocking. The address is split into its Unix
 * sockets, and the first that takes a connection is kept. TBusGreeting then sends the EXTERNAL
 * authentication line and waits for any reply. Its state is the socket, whether the line has gone
 * and the answer so far. Finish closes the socket and fixes the answer. ProbeBus drives Step
 * through poll until an answer comes or the deadline passes.
 */
#include "core/busprobe.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tess {

namespace {

constexpr std::string_view kUnixPrefix = "unix:";

// Returns -1 for any character that is not a hex digit, which Unescaped takes as a broken escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// An address value with its %XX escapes undone; a broken escape stays as it stands.
std::string Unescaped(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    // Both digits must lie inside the value: "a%2Fb" becomes "a/b", while a trailing "%2" is
    // copied as it stands.
    if (value[i] == '%' && i + 2 < value.size()) {
      const int high = HexDigit(value[i + 1]), low = HexDigit(value[i + 2]);
      if (high >= 0 && low >= 0) {
        // For "%2F" this is 2*16+15 = 47, the character '/'.
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += value[i];
  }
  return out;
}

// The first line a client says: no credentials byte aside, the EXTERNAL mechanism with our user
// id, in hexadecimal ASCII.
std::string Greeting() {
  const std::string uid = std::to_string(::geteuid());
  // The explicit length 15 keeps the leading NUL byte; built from a C string, that byte would end
  // the string at once.
  std::string line("\0AUTH EXTERNAL ", 15);
  // Each decimal digit of the user id becomes two hex digits: uid 1000 gives "31303030".
  for (unsigned char c : uid) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", c);
    line += hex;
  }
  return line + "\r\n";
}

// A socket connecting to `socket`, not waiting; -1 where nothing listens there.
int Connect(const TBusSocket& socket) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // An abstract name begins with a NUL byte in sun_path[0], which the zeroed address already
  // holds.
  const size_t offset = socket.abstract ? 1 : 0;
  // The >= leaves room for the path's terminating NUL; a name too long is reported as nothing
  // listening.
  if (socket.name.size() + offset >= sizeof address.sun_path) return -1;
  std::memcpy(address.sun_path + offset, socket.name.data(), socket.name.size());
  // A path's length counts its terminating NUL; an abstract name's does not, since every byte of
  // it is part of the name.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset +
                                             socket.name.size() + (socket.abstract ? 0 : 1));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // On this non-blocking socket, EINPROGRESS or EAGAIN means the connection is pending; Step reads
  // SO_ERROR later for the outcome.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ||
      errno == EINPROGRESS || errno == EAGAIN) {
    return fd;
  }
  ::close(fd);
  return -1;
}

}  // namespace

// For example, "unix:path=/a;tcp:host=x;unix:abstract=b,guid=1" gives {"/a", path} and {"b",
// abstract}; other keys such as guid are skipped.
std::vector<TBusSocket> UnixSocketsOf(std::string_view address) {
  std::vector<TBusSocket> sockets;
  while (!address.empty()) {
    const size_t end = address.find(';');
    std::string_view entry = address.substr(0, end);
    address = end == std::string_view::npos ? std::string_view() : address.substr(end + 1);
    if (!entry.starts_with(kUnixPrefix)) continue;
    entry.remove_prefix(kUnixPrefix.size());
    while (!entry.empty()) {
      const size_t comma = entry.find(',');
      const std::string_view pair = entry.substr(0, comma);
      entry = comma == std::string_view::npos ? std::string_view() : entry.substr(comma + 1);
      if (pair.starts_with("path=")) {
        sockets.push_back({Unescaped(pair.substr(5)), false});
      } else if (pair.starts_with("abstract=")) {
        sockets.push_back({Unescaped(pair.substr(9)), true});
      }
    }
  }
  return sockets;
}

std::string SystemBusAddress() {
  // An empty variable counts as unset.
  const char* address = std::getenv("DBUS_SYSTEM_BUS_ADDRESS");
  return address != nullptr && *address != '\0' ? address
                                                : "unix:path=/var/run/dbus/system_bus_socket";
}

TBusGreeting::TBusGreeting(std::string_view address) {
  const std::vector<TBusSocket> sockets = UnixSocketsOf(address);
  // fd_ stays -1, so Step returns kNotGreeted at once.
  if (sockets.empty()) {
    answer_ = TBusAnswer::kNotGreeted;
    return;
  }
  // As the library does: the first address that takes the connection is the bus.
  for (const TBusSocket& socket : sockets) {
    // Each failed Connect has closed its own socket; after a success the answer stays kSilent.
    fd_ = Connect(socket);
    if (fd_ >= 0) return;
  }
  answer_ = TBusAnswer::kRefuses;
}

TBusGreeting::~TBusGreeting() {
  if (fd_ >= 0) ::close(fd_);
}

// Called only while fd_ is open. Setting fd_ to -1 keeps the destructor from closing it again and
// makes Socket() report -1.
void TBusGreeting::Finish(TBusAnswer answer) {
  answer_ = answer;
  ::close(fd_);
  fd_ = -1;
}

TBusAnswer TBusGreeting::Step() {
  if (fd_ < 0) return answer_;
  if (!sent_) {
    int error = 0;
    socklen_t size = sizeof error;
    // The pending connect's result: the socket turns writable whether it succeeded or failed.
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
      Finish(TBusAnswer::kRefuses);
      return answer_;
    }
    // A dozen bytes fit any socket's buffer: they go whole or not at all.
    const std::string greeting = Greeting();
    const ssize_t sent = ::send(fd_, greeting.data(), greeting.size(), MSG_NOSIGNAL);
    // Would block or was interrupted: sent_ stays false, so the caller polls for writing again.
    if (sent < 0 && (errno == EAGAIN || errno == EINTR)) return answer_;
    if (sent != static_cast<ssize_t>(greeting.size())) {
      Finish(TBusAnswer::kRefuses);
      return answer_;
    }
    sent_ = true;
  }
  char reply[64];
  const ssize_t got = ::recv(fd_, reply, sizeof reply, 0);
  if (got > 0) {
    Finish(TBusAnswer::kAnswers);  // OK or REJECTED alike: somebody serves the bus
  } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
    Finish(TBusAnswer::kRefuses);
  }
  return answer_;
}

// The answers kNotGreeted and kRefuses from the constructor skip the loop, since they are not
// kSilent.
TBusAnswer ProbeBus(std::string_view address, std::chrono::milliseconds limit) {
  TBusGreeting greeting(address);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (greeting.Answer() == TBusAnswer::kSilent) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The remaining time is recomputed on every pass, so the total wait stays within limit; on
    // timeout the answer stays kSilent.
    if (left.count() <= 0) break;
    pollfd socket{greeting.Socket(),
                  static_cast<short>(POLLIN | (greeting.WantsWrite() ? POLLOUT : 0)), 0};
    const int ready = ::poll(&socket, 1, static_cast<int>(left.count()));
    // A signal ends the probe with kInterrupted instead of polling again.
    if (ready < 0 && errno == EINTR) return TBusAnswer::kInterrupted;
    if (ready > 0) greeting.Step();
  }
  return greeting.Answer();
}

}  // namespace tess
