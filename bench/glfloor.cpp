// The least a frame on the graphics device can cost here, with no drawing of ours: a window over
// the whole screen, a frame buffer of its size cleared, copied to the window and swapped, sixty
// times a second. What the saver spends beyond this per frame is its own; this much belongs to
// the driver, the window system and waking up.
//
//   tessarine-glfloor [--warm-up S] [--seconds S]
//
// Prints "warm" once warmed up, then "frames N program_ms P" after the measured seconds (P: this
// process's processor time over them), so that a script can measure the X server alongside.
#include <GLES3/gl3.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <thread>

#include "render/gl/egl/eglx11window.h"

namespace {

double ProcessMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

int Fail(const char* what) {
  std::fprintf(stderr, "tessarine-glfloor: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  double warmUp = 5, seconds = 10;
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 == argc)
      return Fail("usage: tessarine-glfloor [--warm-up S] [--seconds S]");
    else if (std::strcmp(argv[i], "--warm-up") == 0)
      warmUp = std::atof(argv[i + 1]);
    else if (std::strcmp(argv[i], "--seconds") == 0)
      seconds = std::atof(argv[i + 1]);
    else
      return Fail("usage: tessarine-glfloor [--warm-up S] [--seconds S]");
  }
  Display* x = XOpenDisplay(nullptr);
  if (x == nullptr) return Fail("no X display");
  const int screen = DefaultScreen(x);
  const int width = DisplayWidth(x, screen), height = DisplayHeight(x, screen);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  const Window window = XCreateWindow(x, RootWindow(x, screen), 0, 0, static_cast<unsigned>(width),
                                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWOverrideRedirect, &attributes);
  XMapWindow(x, window);
  XSync(x, False);

  // The saver's own context on an X window, so that the floor is its path with nothing drawn.
  std::string error;
  const std::unique_ptr<tess::TEglX11Window> device =
      tess::TEglX11Window::Open(static_cast<uint32_t>(window), error);
  if (device == nullptr || !device->MakeCurrent()) return Fail(error.c_str());

  GLuint texture = 0, framebuffer = 0;
  glGenTextures(1, &texture);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, width, height);
  glGenFramebuffers(1, &framebuffer);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);

  using Clock = std::chrono::steady_clock;
  const auto period = std::chrono::nanoseconds(1'000'000'000 / 60);
  const auto start = Clock::now();
  auto next = start;
  bool warm = false;
  long frames = 0;
  double measuredFrom = 0;
  while (true) {
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (!warm && elapsed >= warmUp) {
      warm = true;
      frames = 0;
      measuredFrom = ProcessMilliseconds();
      std::printf("warm\n");
      std::fflush(stdout);
    }
    if (warm && elapsed >= warmUp + seconds) break;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, width, height);
    glClearColor(0.125f, 0.125f, 0.125f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    device->Swap();
    ++frames;
    next += period;
    std::this_thread::sleep_until(next);
  }
  std::printf("frames %ld program_ms %.1f\n", frames, ProcessMilliseconds() - measuredFrom);
  glDeleteFramebuffers(1, &framebuffer);
  glDeleteTextures(1, &texture);
  XDestroyWindow(x, window);
  XCloseDisplay(x);
  return 0;
}
