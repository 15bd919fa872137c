#include "render/gl/egl/eglx11window.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>
#include <X11/Xlib.h>

#include <cstring>
#include <vector>

#include "render/gl/egl/eglheadless.h"
#include "render/x11/x11connection.h"

namespace tess {

namespace {

// EGL keeps one display per X connection; it is let go with the connection.
EGLDisplay X11EglDisplay(TX11Connection& connection, std::string& error) {
  Display* x = connection.Xlib();
  EGLDisplay d = EGL_NO_DISPLAY;
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  const auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
      eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (client != nullptr && std::strstr(client, "EGL_EXT_platform_x11") != nullptr &&
      getPlatformDisplay != nullptr) {
    d = getPlatformDisplay(EGL_PLATFORM_X11_EXT, x, nullptr);
  } else {
    d = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(x));
  }
  EGLint major = 0, minor = 0;
  if (d == EGL_NO_DISPLAY || eglInitialize(d, &major, &minor) != EGL_TRUE) {
    error = "EGL does not run on this X display";
    return EGL_NO_DISPLAY;
  }
  static constexpr char kEglDisplay = 0;  // the key of EGL's release on the connection
  connection.BeforeClose(&kEglDisplay, [d, c = &connection] {
    if (!c->Broken()) eglTerminate(d);  // a server gone answers nothing, and Mesa would wait
  });
  return d;
}

// The configuration made for the window's visual: any other would not match the window.
EGLConfig ConfigForVisual(EGLDisplay display, EGLint visual) {
  const EGLint wanted[] = {EGL_SURFACE_TYPE,
                           EGL_WINDOW_BIT,
                           EGL_RENDERABLE_TYPE,
                           EGL_OPENGL_ES3_BIT,
                           EGL_RED_SIZE,
                           8,
                           EGL_GREEN_SIZE,
                           8,
                           EGL_BLUE_SIZE,
                           8,
                           EGL_NONE};
  EGLint count = 0;
  if (eglChooseConfig(display, wanted, nullptr, 0, &count) != EGL_TRUE || count == 0)
    return nullptr;
  std::vector<EGLConfig> configs(static_cast<size_t>(count));
  eglChooseConfig(display, wanted, configs.data(), count, &count);
  for (EGLConfig config : configs) {
    EGLint id = 0;
    if (eglGetConfigAttrib(display, config, EGL_NATIVE_VISUAL_ID, &id) == EGL_TRUE && id == visual)
      return config;
  }
  return nullptr;
}

// The window's visual, asked over the connection EGL uses.
EGLint VisualOf(Display* x, uint32_t window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(x, window, &attributes) == 0 || attributes.visual == nullptr) return 0;
  return static_cast<EGLint>(XVisualIDFromVisual(attributes.visual));
}

// While it lives the server serves no other client: a daemon cannot destroy its window between
// our asking that it exists and EGL's surface being made for it, which Mesa does not survive.
// EGL's own requests go over the same connection, so they are served.
class TServerGrab {
 public:
  explicit TServerGrab(Display* x) : x_(x) { XGrabServer(x_); }
  ~TServerGrab() {
    XUngrabServer(x_);
    XFlush(x_);
  }
  TServerGrab(const TServerGrab&) = delete;
  TServerGrab& operator=(const TServerGrab&) = delete;

 private:
  Display* x_;
};

}  // namespace

std::unique_ptr<TEglX11Window> TEglX11Window::Open(uint32_t window, std::string& error) {
  auto connection = TX11Connection::Shared();
  if (!connection) {
    error = "no X display for EGL";
    return nullptr;
  }
  Display* x = connection->Xlib();
  EGLDisplay display = X11EglDisplay(*connection, error);
  if (display == EGL_NO_DISPLAY) return nullptr;
  const EGLint visual = VisualOf(x, window);
  if (visual == 0) {
    error = "the window is gone";
    return nullptr;
  }
  eglBindAPI(EGL_OPENGL_ES_API);
  EGLConfig config = ConfigForVisual(display, visual);
  if (config == nullptr) {
    error = "no OpenGL ES 3.0 configuration for the window's visual";
    return nullptr;
  }
  std::unique_ptr<TEglX11Window> result(new TEglX11Window());
  result->connection_ = connection;
  result->display_ = display;
  result->watch_ =
      std::make_unique<TDriverCallWatch>([x = connection.get()] { return x->Broken(); });
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0,
                               EGL_NONE};
  result->context_ = eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
  if (result->context_ == EGL_NO_CONTEXT) {
    result->context_ = nullptr;
    error = "no OpenGL ES 3.0 context";
    return nullptr;
  }
  {
    const TServerGrab grab(x);
    if (VisualOf(x, window) == 0) {
      error = "the window is gone";
      return nullptr;
    }
    result->surface_ =
        eglCreateWindowSurface(display, config, static_cast<EGLNativeWindowType>(window), nullptr);
    if (result->surface_ == EGL_NO_SURFACE) {
      result->surface_ = nullptr;
      error = "EGL cannot draw into the window";
      return nullptr;
    }
    if (!result->MakeCurrent()) {
      error = "the context cannot be made current";
      return nullptr;
    }
  }
  // Frames are paced as on the processor's path (every monitor's window is drawn in turn by one
  // thread: a swap waiting for each one's refresh would wait once per monitor).
  eglSwapInterval(display, 0);
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  result->renderer_ = renderer != nullptr ? renderer : "unknown";
  result->software_ = IsSoftwareRenderer(result->renderer_);
  return result;
}

TEglX11Window::~TEglX11Window() {
  if (display_ == nullptr || ConnectionBroken()) return;  // nothing left to let go of there
  const TDriverCallWatch::TCall call(*watch_);
  eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (surface_ != nullptr) eglDestroySurface(display_, surface_);
  if (context_ != nullptr) eglDestroyContext(display_, context_);
}

bool TEglX11Window::ConnectionBroken() const {
  return connection_->Broken();
}

bool TEglX11Window::MakeCurrent() {
  if (ConnectionBroken()) return false;
  const TDriverCallWatch::TCall call(*watch_);
  return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE;
}

bool TEglX11Window::Swap() {
  if (ConnectionBroken()) return false;
  const TDriverCallWatch::TCall call(*watch_);
  return eglSwapBuffers(display_, surface_) == EGL_TRUE;
}

}  // namespace tess
