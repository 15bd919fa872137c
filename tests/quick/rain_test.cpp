// The Rain item in a real Qt Quick window (under Xvfb, on whichever scene graph backend
// QT_QUICK_BACKEND names): its frames are tessarine-render's for the same seed, size and
// settings; hidden or stopped it neither steps nor draws and goes on from where it stopped; two
// items keep their own scenes. The module is loaded from the build's QML folder, as Plasma loads
// the installed one.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <string>

#include "quick/rainsettings.h"
#include "settings/settingstable.h"

namespace tess {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// A window holding `qml` (the items under a root Item of two items' width).
struct TView {
  explicit TView(const QByteArray& qml) {
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setColor(Qt::black);
    view.resize(2 * kWidth, kHeight);
    QFile file(folder.filePath("view.qml"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("import QtQuick\nimport Tessarine\n" + qml);
    file.close();
    // What a Plasma wallpaper's configuration or an SDDM theme's config hands an item.
    configuration.insert("GeneralVarNum", "3");
    configuration.insert("GeneralSimColor", "3");
    configuration.insert("ThirdVarRotation", "9");
    view.rootContext()->setContextProperty("savedSettings", &configuration);
    view.setSource(QUrl::fromLocalFile(file.fileName()));
    root = view.rootObject();
    EXPECT_TRUE(root) << view.errors().value(0).toString().toStdString();
    if (!root) return;
    QObject::connect(&view, &QQuickWindow::frameSwapped, [this] { ++framesShown; });
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
  }

  QQuickItem* Rain(const char* name) const { return root->findChild<QQuickItem*>(name); }
  // Waits until the item has taken at least `steps` steps, then stops it.
  int RunTo(QQuickItem* rain, int steps) const {
    EXPECT_TRUE(QTest::qWaitFor([&] { return StepsOf(rain) >= steps; }, 20'000));
    rain->setProperty("running", false);
    return StepsOf(rain);
  }
  static int StepsOf(QQuickItem* rain) {
    int steps = 0;
    QMetaObject::invokeMethod(rain, "stepsTaken", Q_RETURN_ARG(int, steps));
    return steps;
  }
  static int FramesOf(QQuickItem* rain) {
    int frames = 0;
    QMetaObject::invokeMethod(rain, "framesDrawn", Q_RETURN_ARG(int, frames));
    return frames;
  }
  QImage Shown(QQuickItem* rain) {
    const QImage window = view.grabWindow().convertToFormat(QImage::Format_RGB32);
    return window.copy(rain->mapRectToScene(QRectF(0, 0, kWidth, kHeight)).toRect());
  }

  QTemporaryDir folder;
  QQmlPropertyMap configuration;
  QQuickView view;
  QQuickItem* root = nullptr;
  int framesShown = 0;
};

// Frame `frame` of tessarine-render for that seed and settings file text.
QImage RenderedFrame(uint32_t seed, int frame, const QByteArray& ini) {
  QTemporaryDir dir;
  QFile file(dir.filePath("settings.ini"));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(ini);
  file.close();
  const QString out = dir.filePath("frame.png");
  QProcess render;
  render.start(qEnvironmentVariable("TESSARINE_RENDER"),
               {"--width", QString::number(kWidth), "--height", QString::number(kHeight), "--seed",
                QString::number(seed), "--frame", QString::number(frame), "--ini", file.fileName(),
                "--out", out});
  EXPECT_TRUE(render.waitForFinished(60'000));
  EXPECT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
  return QImage(out).convertToFormat(QImage::Format_RGB32);
}

int DifferingPixels(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return -1;
  int differing = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x)
      differing += a.pixel(x, y) != b.pixel(x, y);
  }
  return differing;
}

QByteArray RainAt(const char* name, int x, int seed, const char* settings) {
  return QStringLiteral("Rain { objectName: \"%1\"; x: %2; width: %3; height: %4; seed: %5; %6 }\n")
      .arg(name)
      .arg(x)
      .arg(kWidth)
      .arg(kHeight)
      .arg(seed)
      .arg(settings)
      .toUtf8();
}

struct TSceneCase {
  const char* name;
  const char* properties;  // the item's
  const char* ini;         // the same as a settings file
};

class RainFrames : public ::testing::TestWithParam<TSceneCase> {};

TEST_P(RainFrames, AreTheRenderersPixelForPixel) {
  const TSceneCase& scene = GetParam();
  TView view("Item {\n" + RainAt("rain", 0, 7, scene.properties) + "}");
  ASSERT_TRUE(view.root);
  QQuickItem* rain = view.Rain("rain");
  const int steps = view.RunTo(rain, 30);
  const QImage shown = view.Shown(rain);
  EXPECT_EQ(TView::StepsOf(rain), steps) << "it stepped after it was stopped";
  EXPECT_EQ(DifferingPixels(shown, RenderedFrame(7, steps, scene.ini)), 0)
      << "after " << steps << " steps on " << view.view.rendererInterface()->graphicsApi();
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, RainFrames,
    ::testing::Values(TSceneCase{"ZoomGreen", "", ""},
                      TSceneCase{"ChainsRed", "generalVarNum: 3; generalSimColor: 1",
                                 "[General]\nVarNum=3\nSimColor=1\n"},
                      // Values as a Plasma or SDDM configuration gives them: text, some out of
                      // range, some no number, read as the file reads them.
                      TSceneCase{"DriftFromText",
                                 "generalVarNum: \"2\"; secondVarSimCount: \"9999\"; "
                                 "generalBGColor: \"grey\"; secondVarSimSize: \"\"",
                                 "[General]\nVarNum=2\nBGColor=grey\n[SecondVar]\nSimCount=9999\n"
                                 "SimSize=\n"},
                      TSceneCase{"ChainsFromAConfiguration", "configuration: savedSettings",
                                 "[General]\nVarNum=3\nSimColor=3\n[ThirdVar]\nRotation=9\n"}),
    [](const auto& row) { return std::string(row.param.name); });

// Hidden three ways; each time nothing steps and nothing is drawn (the window shows no frame at
// all), and shown again the scene goes on from the step it stopped at.
TEST(Rain, OutOfSightItNeitherStepsNorDrawsAndGoesOnWhereItStopped) {
  TView view("Item {\n" + RainAt("rain", 0, 11, "") + "}");
  ASSERT_TRUE(view.root);
  QQuickItem* rain = view.Rain("rain");
  struct THide {
    const char* how;
    std::function<void(bool)> set;
  };
  const THide ways[] = {
      {"running false", [&](bool shown) { rain->setProperty("running", shown); }},
      {"the item hidden", [&](bool shown) { rain->setVisible(shown); }},
      {"the window hidden", [&](bool shown) { view.view.setVisible(shown); }},
  };
  for (const THide& way : ways) {
    SCOPED_TRACE(way.how);
    const int before = TView::StepsOf(rain) + 10;
    EXPECT_TRUE(QTest::qWaitFor([&] { return TView::StepsOf(rain) >= before; }, 20'000));
    way.set(false);
    QTest::qWait(50);  // a frame under way ends
    const int steps = TView::StepsOf(rain), frames = TView::FramesOf(rain);
    const int shown = view.framesShown;
    QTest::qWait(700);
    EXPECT_EQ(TView::StepsOf(rain), steps);
    EXPECT_EQ(TView::FramesOf(rain), frames);
    EXPECT_EQ(view.framesShown, shown);
    way.set(true);
    if (!view.view.isExposed()) {
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&view.view));
    }
    // On again: the first frame takes one step, not the 40 that the time away would have.
    EXPECT_TRUE(QTest::qWaitFor([&] { return TView::FramesOf(rain) > frames; }, 20'000));
    EXPECT_LE(TView::StepsOf(rain) - steps, 3);
  }
  const int steps = view.RunTo(rain, TView::StepsOf(rain) + 5);
  EXPECT_EQ(DifferingPixels(view.Shown(rain), RenderedFrame(11, steps, "")), 0);
}

// A wallpaper's frame cap leaves Qt Quick frames to skip: the window shows no frame without a
// new one of the rain, and the rain draws no more frames than the cap allows (a loaded machine
// only makes fewer).
TEST(Rain, ACappedRainAsksForNoFrameInBetween) {
  TView view("Item {\n" + RainAt("rain", 0, 5, "wallpaper: true; wallpaperMaxFps: \"20\"") + "}");
  ASSERT_TRUE(view.root);
  QQuickItem* rain = view.Rain("rain");
  ASSERT_TRUE(QTest::qWaitFor([&] { return TView::FramesOf(rain) >= 3; }, 20'000));
  const int frames = TView::FramesOf(rain), shown = view.framesShown;
  QElapsedTimer clock;
  clock.start();
  QTest::qWait(2'000);
  const int drawn = TView::FramesOf(rain) - frames;
  EXPECT_LE(drawn, clock.elapsed() * 20 / 1000 + 2);
  EXPECT_LE(view.framesShown - shown, drawn + 2);
}

long ResidentKilobytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Frames come and go without their textures staying behind: the item's memory holds still over
// hundreds of large frames.
TEST(Rain, HundredsOfFramesHoldNoMoreMemory) {
#ifdef TESSARINE_SANITIZED
  GTEST_SKIP() << "the sanitizers hold freed memory back in quarantine";
#endif
  TView view("Item { Rain { objectName: \"rain\"; width: 1024; height: 768; seed: 9 } }");
  ASSERT_TRUE(view.root);
  view.view.resize(1024, 768);
  QQuickItem* rain = view.Rain("rain");
  ASSERT_TRUE(QTest::qWaitFor([&] { return TView::FramesOf(rain) >= 30; }, 20'000));
  const long before = ResidentKilobytes();
  const int frames = TView::FramesOf(rain);
  ASSERT_TRUE(QTest::qWaitFor([&] { return TView::FramesOf(rain) >= frames + 200; }, 60'000));
  EXPECT_LT(ResidentKilobytes() - before, 20 * 1024);
}

TEST(Rain, TwoItemsKeepTheirOwnScenes) {
  TView view("Item {\n" + RainAt("left", 0, 3, "") +
             RainAt("right", kWidth, 4, "generalVarNum: 3") + "}");
  ASSERT_TRUE(view.root);
  QQuickItem* left = view.Rain("left");
  QQuickItem* right = view.Rain("right");
  const int leftSteps = view.RunTo(left, 20);
  const int rightSteps = view.RunTo(right, 25);
  EXPECT_EQ(DifferingPixels(view.Shown(left), RenderedFrame(3, leftSteps, "")), 0);
  EXPECT_EQ(
      DifferingPixels(view.Shown(right), RenderedFrame(4, rightSteps, "[General]\nVarNum=3\n")), 0);
}

// Every key the scene reads is a property of the item, named as QML wants it.
TEST(Rain, HasAPropertyForEveryKey) {
  TView view("Item {\n" + RainAt("rain", 0, 1, "running: false") + "}");
  ASSERT_TRUE(view.root);
  const QMetaObject& meta = *view.Rain("rain")->metaObject();
  for (const TSettingKey& key : SettingKeys()) {
    if (key.ForTheScene()) {
      EXPECT_GE(meta.indexOfProperty(PropertyNameOf(key).c_str()), 0) << PropertyNameOf(key);
    }
  }
}

}  // namespace
}  // namespace tess

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
