#include "render/gl/egl/devicechoice.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>

#include "render/gl/egl/eglheadless.h"
#include "render/gl/egl/eglx11window.h"
#include "render/gl/glwindow.h"

extern char** environ;

namespace tess {

namespace {

// A driver that hangs must not hold up the saver: after this the child is killed and the
// frames stay on the processor.
constexpr int kProbeTimeoutMs = 5000;

struct TProbeAnswer {
  bool ready = false;
  std::string renderer;  // or why there is no context
  bool software = false;
};

// What the machine's device is, asked once per process.
struct TDeviceKnowledge {
  bool asked = false;  // a child was asked: its answer is read once
  pid_t child = 0;
  int answerFd = -1;
  std::optional<TProbeAnswer> answer;
};
TDeviceKnowledge device;

TProbeAnswer AskInProcess() {
  const TEglHeadless probe;
  if (!probe.Ready()) return {false, probe.Error(), false};
  return {true, probe.Renderer(), probe.Software()};
}

TProbeAnswer ParseAnswer(const std::string& line) {
  const size_t space = line.find(' ');
  const std::string word = line.substr(0, space);
  const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
  if (word == "device" || word == "software") return {true, rest, word == "software"};
  if (word == "none") return {false, rest, false};
  return {false, "the device probe gave no answer", false};
}

// Reads the child's answer until it ends or the time is up.
std::string ReadAnswer(int fd) {
  std::string text;
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kProbeTimeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {};
    pollfd p{fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return {};
    char buffer[256];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return text;
    text.append(buffer, static_cast<size_t>(n));
  }
}

// Starts the child; its answer is read when a window first asks.
void StartChild(const std::string& program) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // The driver's own complaints are not ours to show.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::string name = "tessarine", argument = kGlProbeArgument;
  char* argv[] = {name.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    return;
  }
  device.child = pid;
  device.answerFd = fds[0];
}

TProbeAnswer CollectChild() {
  if (device.child <= 0) return {false, "the device probe could not be started", false};
  std::string text = ReadAnswer(device.answerFd);
  ::close(device.answerFd);
  if (text.empty()) ::kill(device.child, SIGKILL);
  while (::waitpid(device.child, nullptr, 0) < 0 && errno == EINTR) {
  }
  device.child = 0;
  if (const size_t end = text.find('\n'); end != std::string::npos) text.resize(end);
  if (text.empty()) return {false, "the device probe did not answer in time", false};
  return ParseAnswer(text);
}

const TProbeAnswer& Probe() {
  if (!device.answer) device.answer = device.asked ? CollectChild() : AskInProcess();
  return *device.answer;
}

}  // namespace

void StartGlProbe(const std::string& program, TRendererMode mode) {
  if (device.asked || device.answer || mode != TRendererMode::kAuto) return;
  device.asked = true;
  StartChild(program);
}

std::string RefusalBeforeContext(TRendererMode mode) {
  if (mode == TRendererMode::kSoftware) return "TESSARINE_RENDERER=software";
  if (mode == TRendererMode::kGl) return {};  // asked for: the window's own context decides
  const TProbeAnswer& answer = Probe();
  if (!answer.ready) return "no graphics device: " + answer.renderer;
  return RefuseDevice(mode, answer.renderer, answer.software);
}

int AnswerGlProbe() {
  const TProbeAnswer answer = AskInProcess();
  const char* word = !answer.ready ? "none" : answer.software ? "software" : "device";
  std::printf("%s %s\n", word, answer.renderer.c_str());
  std::fflush(stdout);  // before anything at exit can end the process
  return answer.ready ? 0 : 1;
}

}  // namespace tess
