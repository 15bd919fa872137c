#pragma once
// Which window system the GUI layer runs on, asked in one place (Qt names its plugins "xcb",
// "wayland", "wayland-egl" and others), so that every check means the same.
namespace tess {

enum class TPlatform { kX11, kWayland, kOther };

// The running application's platform; kOther without a GUI application (headless tools).
TPlatform CurrentPlatform();

inline bool OnX11() {
  return CurrentPlatform() == TPlatform::kX11;
}
inline bool OnWayland() {
  return CurrentPlatform() == TPlatform::kWayland;
}

}  // namespace tess
