/*
 * Manages a TDirectDraw with a primary and a back surface sized to the presenter's client area.
 * Initialize creates them and broadcasts the initialise notices; Finalize broadcasts the finalise
 * notices and releases them; ControlResized remakes only the back surface. Present commits the
 * back surface's frame, optionally waits on the presenter's pacer, and hands the changed parts to
 * the presenter. updating_ blocks re-entry while surfaces change, and restoreSuppression_ keeps
 * Subscribe from sending nkRestore while a broadcast is in progress. Notices go to a copy of the
 * subscriber list, newest subscriber first.
 */
#include "render/dx/dxdraw.h"

#include <algorithm>
#include <chrono>

#include "render/dx/errors.h"
#include "render/pacing/framepacer.h"
#include "render/present/presenter.h"

namespace tess {

namespace {

// Runs a clean-up when the scope ends, also when it ends by an exception.
template <typename F>
class Finally {
 public:
  explicit Finally(F f) : f_(std::move(f)) {}
  // The clean-up must not throw: an exception leaving a destructor ends the program.
  ~Finally() { f_(); }
  Finally(const Finally&) = delete;
  Finally& operator=(const Finally&) = delete;

 private:
  F f_;
};

}  // namespace

// Options meaningful only in full screen or in 3D are dropped without those, system memory drops
// flipping, and hardware is always cleared. The defaults reduce to doWaitVBlank | doCenter.
TDXDrawOptions DeriveEffectiveOptions(TDXDrawOptions o) {
  if (!(o & doFullScreen)) o &= ~(doNoWindowChange | doAllowReboot | doAllowPalette256 | doFlip);
  if (!(o & do3D))
    o &= ~(doDirectX7Mode | doRetainedMode | doHardware | doSelectDriver | doZBuffer);
  if (o & doSystemMemory) o &= ~doFlip;
  if (o & doDirectX7Mode) o &= ~doRetainedMode;
  o &= ~doHardware;
  return o;
}

TDXDraw::TDXDraw() = default;

// Finalize errors are swallowed; nkDestroying then goes to a copy of the list, newest first,
// before the objects are released.
TDXDraw::~TDXDraw() {
  try {
    Finalize();
  } catch (...) {  // a subscriber failing while everything goes away changes nothing
  }
  const auto subscribers = subscribers_;
  for (auto it = subscribers.rbegin(); it != subscribers.rend(); ++it) {
    try {
      (*it)->DXDrawNotify(*this, TDXDrawNotifyKind::nkDestroying);
    } catch (...) {
    }
  }
  ReleaseEverything();
}

void TDXDraw::SetPresenter(IPresenter* presenter) {
  // The old presenter finishes its pending presentation before it is replaced.
  if (presenter_ != nullptr) presenter_->AwaitPresented();
  presenter_ = presenter;
  if (presenter_) {
    const QSize size = presenter_->ClientSize();
    controlWidth_ = size.width();
    controlHeight_ = size.height();
  }
}

void TDXDraw::SetOptions(TDXDrawOptions options) {
  options_ = options;
  // While initialised, the effective options stay as derived until Finalize derives them again.
  if (!initialized_) effectiveOptions_ = DeriveEffectiveOptions(options_);
}

int32_t TDXDraw::SurfaceWidth() const {
  // The real surface's size wins while it exists, and the stored size otherwise.
  return back_ && back_->HasInterface() ? back_->Width() : surfaceWidth_;
}

int32_t TDXDraw::SurfaceHeight() const {
  return back_ && back_->HasInterface() ? back_->Height() : surfaceHeight_;
}

void TDXDraw::Loaded() {
  if (AutoSize) {
    surfaceWidth_ = controlWidth_;
    surfaceHeight_ = controlHeight_;
  }
  Notify(TDXDrawNotifyKind::nkSurfaceSize);
  if (AutoInitialize && presenter_ == nullptr) Initialize();
}

void TDXDraw::FormShown() {
  // initAttempted_ is set even when Initialize throws, so a failed attempt is not repeated here.
  if (AutoInitialize && !initAttempted_) Initialize();
}

void TDXDraw::Notify(TDXDrawNotifyKind kind) {
  // Subscribers may leave during the broadcast (an image list going away): work on a copy.
  const auto subscribers = subscribers_;
  // Reverse order: the newest subscriber hears first.
  for (auto it = subscribers.rbegin(); it != subscribers.rend(); ++it) {
    (*it)->DXDrawNotify(*this, kind);
  }
}

void TDXDraw::CreateBackSurface() {
  back_ = std::make_unique<TDirectDrawSurface>(*ddraw_);
  back_->SystemMemory = (options_ & doSystemMemory) != 0;
  back_->SetDeferred(DeferredComposition);
  back_->SetSecondThreadAfter(SecondThreadAfterMs);
  if (presenter_ != nullptr && DeferredComposition) back_->SetExecutor(presenter_->Executor());
  // At least 1 x 1, so a zero-sized control still gets a surface.
  const int32_t width = std::max(surfaceWidth_, 1), height = std::max(surfaceHeight_, 1);
  // Memory the presenter can show without copying, where it offers some.
  QImage shared =
      presenter_ != nullptr ? presenter_->AllocateBackBuffer({width, height}) : QImage();
  // Surface errors are turned into the control's own error type.
  try {
    if (!shared.isNull()) {
      back_->AdoptPixels(std::move(shared));
    } else {
      back_->SetSize(width, height);
    }
  } catch (const EDirectDrawSurfaceError&) {
    throw EDXDrawError(CannotBeMade("Surface"));
  }
  effectiveOptions_ |= doSystemMemory;  // our surfaces never live in video memory
  back_->FillDeviceColor(0);
}

void TDXDraw::Initialize() {
  // Marked before anything can fail; the Finalize call drops any earlier state.
  initAttempted_ = true;
  Finalize();
  if (presenter_ == nullptr) throw EDXDrawError("Form not found");

  // Set so that a Finalize after a partial failure still releases what was made.
  hasState_ = true;
  // Keeps RestoreSurfaces, ValidateSurfaces and Present out while the objects are being created.
  updating_ = true;
  try {
    Notify(TDXDrawNotifyKind::nkInitializing);
    // Frames are always presented into the window (blit strategy): no display-mode change and
    // no page flipping.
    ddraw_ = std::make_unique<TDirectDraw>();
    const QSize client = presenter_->ClientSize();
    controlWidth_ = client.width();
    controlHeight_ = client.height();
    if (AutoSize) {
      surfaceWidth_ = controlWidth_;
      surfaceHeight_ = controlHeight_;
    }
    primary_ = std::make_unique<TDirectDrawSurface>(*ddraw_);
    primary_->MakePrimary(controlWidth_, controlHeight_);
    CreateBackSurface();
  } catch (...) {
    updating_ = false;
    Finalize();
    throw;
  }
  updating_ = false;
  initialized_ = true;
  // Held up during the broadcasts, so that a subscriber joining inside a handler is not sent
  // nkRestore before RestoreSurfaces sends it below.
  ++restoreSuppression_;
  {
    Finally lower([this] { --restoreSuppression_; });
    Notify(TDXDrawNotifyKind::nkSurfaceSize);
    Notify(TDXDrawNotifyKind::nkInitialize);
    initNotified_ = true;
    Notify(TDXDrawNotifyKind::nkInitializeSurface);
    surfaceNotified_ = true;
  }
  RestoreSurfaces();
}

void TDXDraw::ReleaseEverything() {
  // No wait for the display here: shared memory stays the display's until it lets go, and the
  // presenter may be gone already.
  back_.reset();
  primary_.reset();
  ddraw_.reset();
}

void TDXDraw::Finalize() {
  // Nothing to do before initialisation or after an earlier Finalize.
  if (!hasState_) return;
  // Keeps the real size so it outlives the back surface.
  surfaceWidth_ = SurfaceWidth();
  surfaceHeight_ = SurfaceHeight();
  updating_ = true;
  // Runs even when a subscriber throws, so the state is reset and everything released in either
  // case.
  Finally cleanUp([this] {
    hasState_ = false;
    initialized_ = false;
    effectiveOptions_ = DeriveEffectiveOptions(options_);
    ReleaseEverything();
    updating_ = false;
  });
  // Each flag is cleared before its notice, so a subscriber that unsubscribes inside the handler
  // is not sent the same notice again by Unsubscribe.
  surfaceNotified_ = false;
  Notify(TDXDrawNotifyKind::nkFinalizeSurface);
  initNotified_ = false;
  Notify(TDXDrawNotifyKind::nkFinalize);
}

void TDXDraw::RestoreSurfaces() {
  // Also stops re-entry from handlers of the notices below.
  if (!initialized_ || updating_) return;
  updating_ = true;
  Finally clear([this] { updating_ = false; });
  // If either surface fails to restore, nothing is cleared or notified.
  if (!primary_->Restore() || !back_->Restore()) return;
  if (presenter_ != nullptr) presenter_->AwaitPresented();
  back_->ForgetFrameHistory();  // a restored surface holds nothing of the last frame
  primary_->FillDeviceColor(0);
  back_->FillDeviceColor(0);
  Notify(TDXDrawNotifyKind::nkRestore);
}

bool TDXDraw::ValidateSurfaces() {
  if (!initialized_ || updating_ || !primary_ || !primary_->HasInterface()) return false;
  // Lost surfaces get one restore attempt, then are checked again.
  if (!primary_->IsLost() && !back_->IsLost()) return true;
  RestoreSurfaces();
  return !primary_->IsLost() && !back_->IsLost();
}

bool TDXDraw::ReadyToDraw() {
  const bool ready =
      initialized_ && !updating_ && back_ && back_->HasInterface() && ValidateSurfaces();
  // Drawing without deferral writes pixels right away: the display must be done with them.
  if (ready && !DeferredComposition && presenter_ != nullptr) presenter_->AwaitPresented();
  return ready;
}

QPoint TDXDraw::PresentOffset() const {
  // An offset exists only when centring without stretching. A control 1000 wide with a surface 801
  // wide gives 99, and a surface 3 pixels wider than the control gives -1.
  if (!back_ || (effectiveOptions_ & doStretch) || !(effectiveOptions_ & doCenter)) return {};
  // Integer division truncates towards zero, as the centring always did.
  return {(controlWidth_ - back_->Width()) / 2, (controlHeight_ - back_->Height()) / 2};
}

namespace {
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}
}  // namespace

void TDXDraw::Present(bool waitForVerticalBlank, bool wholeSurface) {
  if (!initialized_ || updating_ || !ValidateSurfaces()) return;
  // The frame is finished before the wait, so that the refresh finds it ready to show; the
  // display must be done with the last one first.
  auto start = std::chrono::steady_clock::now();
  // The commit time includes waiting for the previous presentation.
  presenter_->AwaitPresented();
  TPresentParts parts = back_->CommitFrame();
  if (const auto why = back_->TakeExecutorFailure()) presenter_->ExecutorFailed(*why);
  lastCommitMs_ = MillisecondsSince(start);
  const QRect whole(0, 0, back_->Width(), back_->Height());
  // The local rectangle stays alive until the presenter call below has used it.
  if (wholeSurface) parts = {&whole, 1};
  // The refresh wait happens only on request and with a pacer, and neither timing counts it.
  if (IFramePacer* pacer = presenter_->Pacer(); waitForVerticalBlank && pacer != nullptr)
    pacer->WaitForVerticalBlank();
  start = std::chrono::steady_clock::now();
  // Nothing is presented when the commit reported no changed parts.
  if (!parts.empty()) presenter_->Present(back_->Pixels(), parts, PresentOffset());
  lastPresentMs_ = MillisecondsSince(start);
}

void TDXDraw::Flip() {
  Present((effectiveOptions_ & doWaitVBlank) != 0, false);
}

void TDXDraw::Repaint() {
  Present(false, true);
}

void TDXDraw::ControlResized(int32_t width, int32_t height) {
  // The control size is recorded even when the surface does not follow it.
  controlWidth_ = width;
  controlHeight_ = height;
  if (!AutoSize || updating_) return;
  if (width == SurfaceWidth() && height == SurfaceHeight()) return;
  // Before initialisation the size is only stored for Initialize to use.
  if (!initialized_) {
    surfaceWidth_ = width;
    surfaceHeight_ = height;
  } else {
    surfaceWidth_ = std::max(width, 1);
    surfaceHeight_ = std::max(height, 1);
    primary_->MakePrimary(controlWidth_, controlHeight_);
    ++restoreSuppression_;
    Finally lower([this] { --restoreSuppression_; });
    // Subscribers drop what they hold of the old back surface before it is released.
    Notify(TDXDrawNotifyKind::nkFinalizeSurface);
    surfaceNotified_ = false;
    try {
      back_.reset();
      CreateBackSurface();
    } catch (...) {
      // A failed remake tears everything down, like a failed Initialize.
      Finalize();
      throw;
    }
    Notify(TDXDrawNotifyKind::nkInitializeSurface);
    surfaceNotified_ = true;
  }
  // Reached on both paths, so subscribers always learn the new size.
  Notify(TDXDrawNotifyKind::nkSurfaceSize);
}

void TDXDraw::Subscribe(IDXDrawSubscriber* subscriber) {
  // Subscribing twice moves the subscriber to the end rather than listing it twice.
  if (const auto it = std::find(subscribers_.begin(), subscribers_.end(), subscriber);
      it != subscribers_.end()) {
    subscribers_.erase(it);
  }
  subscribers_.push_back(subscriber);
  // Catches up in the order the state was reached. After initialisation with no broadcast running,
  // the subscriber gets nkSurfaceSize, nkInitialize, nkInitializeSurface and then nkRestore.
  subscriber->DXDrawNotify(*this, TDXDrawNotifyKind::nkSurfaceSize);
  if (initialized_) subscriber->DXDrawNotify(*this, TDXDrawNotifyKind::nkInitialize);
  if (surfaceNotified_) subscriber->DXDrawNotify(*this, TDXDrawNotifyKind::nkInitializeSurface);
  if (restoreSuppression_ == 0) subscriber->DXDrawNotify(*this, TDXDrawNotifyKind::nkRestore);
}

void TDXDraw::Unsubscribe(IDXDrawSubscriber* subscriber) {
  const auto it = std::find(subscribers_.begin(), subscribers_.end(), subscriber);
  // An unknown subscriber is ignored and gets no notices.
  if (it == subscribers_.end()) return;
  subscribers_.erase(it);
  // The finalise notices come in the reverse order of the initialise ones.
  if (surfaceNotified_) subscriber->DXDrawNotify(*this, TDXDrawNotifyKind::nkFinalizeSurface);
  if (initialized_) subscriber->DXDrawNotify(*this, TDXDrawNotifyKind::nkFinalize);
}

}  // namespace tess
