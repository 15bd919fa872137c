/*
 * Tests TDXDraw against an in-memory TImagePresenter. Subscribers hear each stage of the lifecycle
 * in a fixed order, and initialisation runs once, at the first FormShown. A failure leaves the
 * control finalised, lost surfaces come back black with pictures uploaded again, and a resize
 * replaces only the back surface. Flip waits on the pacer and presents the back surface centred.
 * Recorder writes every notification as "name:Kind" into one shared vector, so each test compares
 * a whole ordering at once.
 */
#include "render/dx/dxdraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/dx/errors.h"
#include "render/dx/imagelist.h"
#include "render/frame/faults.h"
#include "render/present/imagepresenter.h"
#include "tests/support/testpacer.h"

namespace tess {
namespace {

// Gives the text the logs compare; "?" is reached only for a value outside the enum.
const char* KindName(TDXDrawNotifyKind kind) {
  switch (kind) {
    case TDXDrawNotifyKind::nkDestroying:
      return "Destroying";
    case TDXDrawNotifyKind::nkInitializing:
      return "Initializing";
    case TDXDrawNotifyKind::nkInitialize:
      return "Initialize";
    case TDXDrawNotifyKind::nkInitializeSurface:
      return "InitializeSurface";
    case TDXDrawNotifyKind::nkFinalize:
      return "Finalize";
    case TDXDrawNotifyKind::nkFinalizeSurface:
      return "FinalizeSurface";
    case TDXDrawNotifyKind::nkRestore:
      return "Restore";
    case TDXDrawNotifyKind::nkSurfaceSize:
      return "SurfaceSize";
  }
  return "?";
}

// Writes what it is told into a shared log, prefixed with its name.
class Recorder : public IDXDrawSubscriber {
 public:
  // log_ is a reference, so the vector must outlive the recorder.
  Recorder(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void DXDrawNotify(TDXDraw&, TDXDrawNotifyKind kind) override {
    log_.push_back(name_ + ":" + KindName(kind));
  }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

using Log = std::vector<std::string>;

// Before initialisation, a new subscriber is told SurfaceSize and then Restore at once, in
// subscription order. FormShown then goes newest subscriber first, and each stage reaches every
// subscriber before the next stage starts.
TEST(TDXDraw, InitialisationNotifiesInOrderFromTheLastSubscriberToTheFirst) {
  TImagePresenter window({64, 48});
  TDXDraw dxdraw;
  dxdraw.SetPresenter(&window);
  Log log;
  Recorder a("a", log), b("b", log);
  dxdraw.Subscribe(&a);
  dxdraw.Subscribe(&b);
  EXPECT_EQ(log, (Log{"a:SurfaceSize", "a:Restore", "b:SurfaceSize", "b:Restore"}));
  log.clear();

  EXPECT_FALSE(dxdraw.ReadyToDraw());
  EXPECT_EQ(dxdraw.BackSurface(), nullptr);
  dxdraw.FormShown();
  EXPECT_EQ(log, (Log{"b:Initializing", "a:Initializing", "b:SurfaceSize", "a:SurfaceSize",
                      "b:Initialize", "a:Initialize", "b:InitializeSurface", "a:InitializeSurface",
                      "b:Restore", "a:Restore"}));
  ASSERT_TRUE(dxdraw.ReadyToDraw());
  EXPECT_EQ(dxdraw.SurfaceWidth(), 64);
  EXPECT_EQ(dxdraw.SurfaceHeight(), 48);
  EXPECT_EQ(dxdraw.BackSurface()->ReadPixel(10, 10), 0u);  // starts black

  // A subscriber that comes late is told what it missed.
  log.clear();
  Recorder late("late", log);
  // A subscriber that comes after initialisation gets the catch-up sequence alone. Unsubscribing
  // finalises only that subscriber.
  dxdraw.Subscribe(&late);
  EXPECT_EQ(log,
            (Log{"late:SurfaceSize", "late:Initialize", "late:InitializeSurface", "late:Restore"}));
  log.clear();
  dxdraw.Unsubscribe(&late);
  EXPECT_EQ(log, (Log{"late:FinalizeSurface", "late:Finalize"}));

  log.clear();
  // Surfaces are finalised for all subscribers, newest first, before any of them gets Finalize.
  dxdraw.Finalize();
  EXPECT_EQ(log, (Log{"b:FinalizeSurface", "a:FinalizeSurface", "b:Finalize", "a:Finalize"}));
  EXPECT_FALSE(dxdraw.ReadyToDraw());
  // dxdraw is destroyed after a and b, and destruction notifies subscribers, so both must leave
  // first.
  dxdraw.Unsubscribe(&a);
  dxdraw.Unsubscribe(&b);
}

TEST(TDXDraw, InitialisationHappensOnceAtTheFirstShowing) {
  TImagePresenter window({8, 8});
  TDXDraw dxdraw;
  dxdraw.SetPresenter(&window);
  // Loaded with a presenter set only defers; a FormShown after Finalize does not initialise again.
  dxdraw.Loaded();
  EXPECT_FALSE(dxdraw.Initialized());  // deferred: the control has a window
  dxdraw.FormShown();
  EXPECT_TRUE(dxdraw.Initialized());
  dxdraw.Finalize();
  dxdraw.FormShown();
  EXPECT_FALSE(dxdraw.Initialized());  // no second automatic attempt
}

// Without a presenter FormShown throws "Form not found". Under the fault scope, surface creation
// throws instead. After either failure, later FormShown and Flip calls do nothing.
TEST(TDXDraw, FailuresLeaveTheControlFinalisedForGood) {
  {
    TDXDraw orphan;
    try {
      orphan.FormShown();
      ADD_FAILURE();
    } catch (const EDXDrawError& error) {
      EXPECT_STREQ(error.what(), "Form not found");
    }
    EXPECT_FALSE(orphan.ReadyToDraw());
  }
  TImagePresenter window({16, 16});
  TDXDraw dxdraw;
  dxdraw.SetPresenter(&window);
  {
    // The predicate returns true for every call, which here makes the surface fail to be made.
    TFaultScope faults({[](int32_t, int32_t, bool) { return true; }});
    try {
      dxdraw.FormShown();
      ADD_FAILURE();
    } catch (const EDXDrawError& error) {
      EXPECT_STREQ(error.what(), "Surface cannot be made");
    }
  }
  EXPECT_FALSE(dxdraw.ReadyToDraw());
  EXPECT_EQ(dxdraw.BackSurface(), nullptr);
  dxdraw.FormShown();
  EXPECT_FALSE(dxdraw.ReadyToDraw());
  dxdraw.Flip();
  EXPECT_EQ(window.PresentCount(), 0);
}

// Once both surfaces are marked lost, ReadyToDraw restores them, clears the back surface to black
// and uploads each list picture again. That is why the red picture set after the first upload
// replaces the green one.
TEST(TDXDraw, LostSurfacesAreRestoredBlackAndEveryPictureUploadedAgain) {
  TImagePresenter window({32, 32});
  TDXDraw dxdraw;
  dxdraw.SetPresenter(&window);
  TDXImageList list;
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(qRgb(0, 200, 0));
  list.Items.Add().SetPicture(picture);
  list.SetDXDraw(&dxdraw);
  dxdraw.FormShown();
  auto& item = list.Items.Items(0);
  const TDirectDrawSurface* firstUpload = item.PatternSurface(0);
  ASSERT_NE(firstUpload, nullptr);

  dxdraw.BackSurface()->FillDeviceColor(0x123456);
  QImage red(4, 4, QImage::Format_RGB32);
  red.fill(qRgb(200, 0, 0));
  item.SetPicture(red);  // not uploaded until the next restore
  dxdraw.BackSurface()->MarkLost();
  dxdraw.PrimarySurface()->MarkLost();
  ASSERT_TRUE(dxdraw.ReadyToDraw());
  EXPECT_EQ(dxdraw.BackSurface()->ReadPixel(5, 5), 0u);
  ASSERT_EQ(item.PatternCount(), 1);
  // qRgb(200, 0, 0) is 0xC80000 once the mask drops the alpha byte.
  EXPECT_EQ(item.PatternSurface(0)->Pixels().pixel(1, 1) & 0xFFFFFF, 0xC80000u);

  // A surface that will not come back: no frames until it does.
  dxdraw.BackSurface()->MarkLost();
  // ReadyToDraw stays false while the restore fails and becomes true once it succeeds.
  dxdraw.BackSurface()->SetRestoreFails(true);
  EXPECT_FALSE(dxdraw.ReadyToDraw());
  dxdraw.BackSurface()->SetRestoreFails(false);
  EXPECT_TRUE(dxdraw.ReadyToDraw());
  list.SetDXDraw(nullptr);
}

TEST(TDXDraw, ResizingMakesANewBlackBackSurfaceWithoutUploadingAgain) {
  TImagePresenter window({20, 10});
  TDXDraw dxdraw;
  dxdraw.SetPresenter(&window);
  Log log;
  Recorder r("r", log);
  dxdraw.Subscribe(&r);
  dxdraw.FormShown();
  dxdraw.BackSurface()->FillDeviceColor(0xFFFFFF);
  log.clear();
  // A height of 0 is raised to 1. Only the back surface is remade (no Initialize), so no pictures
  // are uploaded again, and the new surface is black even though the old one was white.
  dxdraw.ControlResized(30, 0);
  EXPECT_EQ(log, (Log{"r:FinalizeSurface", "r:InitializeSurface", "r:SurfaceSize"}));
  EXPECT_EQ(dxdraw.SurfaceWidth(), 30);
  EXPECT_EQ(dxdraw.SurfaceHeight(), 1);  // at least one pixel
  EXPECT_EQ(dxdraw.BackSurface()->ReadPixel(29, 0), 0u);
  log.clear();
  // 30x1 is already the size after the clamp, so no notification is sent.
  dxdraw.ControlResized(30, 1);  // no change of size: nothing happens
  EXPECT_TRUE(log.empty());
  dxdraw.Unsubscribe(&r);
}

TEST(TDXDraw, FlipWaitsForTheRefreshThenPresentsTheWholeBackSurfaceCentred) {
  TImagePresenter window({10, 10});
  TTestPacer pacer;
  window.SetPacer(&pacer);
  TDXDraw dxdraw;
  dxdraw.SetPresenter(&window);
  dxdraw.FormShown();
  EXPECT_EQ(dxdraw.PresentOffset(), QPoint(0, 0));
  dxdraw.BackSurface()->FillDeviceColor(0x00FF00);
  // Flip waits once on the pacer, then presents. Window and surface are both 10x10, so the offset
  // is (0, 0) and pixel (9, 9) shows the fill.
  dxdraw.Flip();
  EXPECT_EQ(pacer.waits, 1);
  EXPECT_EQ(window.PresentCount(), 1);
  EXPECT_EQ(window.Screen().pixel(9, 9) & 0xFFFFFF, 0x00FF00u);
  dxdraw.Repaint();  // a repaint presents without waiting
  EXPECT_EQ(pacer.waits, 1);
  EXPECT_EQ(window.PresentCount(), 2);
}

TEST(TDXDraw, TheBackSurfaceIsCentredWithATruncatingDivision) {
  TImagePresenter window({11, 11});
  TDXDraw dxdraw;
  dxdraw.SetPresenter(&window);
  dxdraw.FormShown();
  dxdraw.AutoSize = false;
  // With AutoSize off the surface stays 11x11, so the offset is (14 - 11) / 2 = 1 and (4 - 11) / 2
  // = -7 / 2 = -3, truncated toward zero where flooring would give -4.
  dxdraw.ControlResized(14, 4);  // 3 wider, 7 lower than the back surface
  EXPECT_EQ(dxdraw.PresentOffset(), QPoint(1, -3));
}

TEST(TDXDraw, EffectiveOptionsOfTheSaverAreWaitForRefreshAndCentre) {
  // The defaults become wait-for-refresh plus centre. doFlip, doRetainedMode and doHardware are
  // dropped, and the other flags in these cases are kept.
  EXPECT_EQ(DeriveEffectiveOptions(kDefaultDXDrawOptions), doWaitVBlank | doCenter);
  EXPECT_EQ(DeriveEffectiveOptions(doFullScreen | doFlip | doSystemMemory),
            doFullScreen | doSystemMemory);
  EXPECT_EQ(DeriveEffectiveOptions(do3D | doDirectX7Mode | doRetainedMode | doHardware),
            do3D | doDirectX7Mode);
}

// list outlives dxdraw; destroying dxdraw tells the list, which detaches, so DXDraw() returns
// null.
TEST(TDXDraw, DestructionTellsSubscribersWhichThenLeave) {
  TDXImageList list;
  {
    TImagePresenter window({4, 4});
    TDXDraw dxdraw;
    dxdraw.SetPresenter(&window);
    list.SetDXDraw(&dxdraw);
    dxdraw.FormShown();
  }
  EXPECT_EQ(list.DXDraw(), nullptr);
}

}  // namespace
}  // namespace tess
