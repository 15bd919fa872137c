#pragma once
// Rain, the Qt Quick item of the QML module Tessarine: the saver's scene, drawn by its own
// engine (the same glyphs, draws, background and credit line), 60 steps a second whatever the
// frame rate, one scene per item. What a Plasma wallpaper, its lock screen and an SDDM theme
// show. While it cannot be seen (the item or its window hidden, `running` false, paused on
// battery) it neither steps nor asks for frames, and it goes on from where it stopped.
#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QVariant>
#include <cstdint>
#include <memory>

#include "core/runoptions.h"
#include "quick/itemsteps.h"
#include "settings/settings.h"
#include "settings/settingstable.h"

// One property per key of the settings file (see rainsettings.h); a test holds them against
// the settings table.
#define TESS_RAIN_SETTINGS(X)   \
  X(generalSimColor)            \
  X(generalBGColor)             \
  X(generalBGPic)               \
  X(generalBGPicPath)           \
  X(generalVarNum)              \
  X(generalLaying)              \
  X(firstVarSimCount)           \
  X(firstVarMoving)             \
  X(firstVarChBrightness)       \
  X(firstVarMovingSpeed)        \
  X(firstVarChBrightnessSpeed)  \
  X(firstVarMinSimSize)         \
  X(firstVarMaxSimSize)         \
  X(secondVarSimCount)          \
  X(secondVarMoving)            \
  X(secondVarSimSize)           \
  X(secondVarMovingSpeed)       \
  X(secondVarChBrightnessSpeed) \
  X(thirdVarChainsCount)        \
  X(thirdVarSimCount)           \
  X(thirdVarMovSpeed)           \
  X(thirdVarRotSpeed)           \
  X(thirdVarSimSize)            \
  X(thirdVarRotation)           \
  X(thirdVarRotDirection)       \
  X(wallpaperOnBattery)         \
  X(wallpaperMaxFps)
#define TESS_RAIN_PROPERTY(name) Q_PROPERTY(QVariant name MEMBER name##_ NOTIFY settingsChanged)
#define TESS_RAIN_MEMBER(name) QVariant name##_;

namespace tess {

class TPowerSource;

class TRainItem : public QQuickItem {
  Q_OBJECT
  QML_NAMED_ELEMENT(Rain)
  // False: no steps and no frames; true again: the scene goes on from where it stopped.
  Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
  // At most that many frames a second (0, the default: as many as Qt Quick shows), the scene
  // keeping its 60 steps a second.
  Q_PROPERTY(double maxFps READ maxFps WRITE setMaxFps NOTIFY maxFpsChanged)
  // What the scene's random draws start from; the same seed, size and settings draw the same
  // frames as the saver and tessarine-render. A new one each item unless set.
  Q_PROPERTY(int seed READ seed WRITE setSeed NOTIFY seedChanged)
  // A desktop's or lock screen's background: the Wallpaper keys and the power supply govern the
  // frames, as the saver's --wallpaper does (paused or half the frames on battery, at most
  // wallpaperMaxFps a second).
  Q_PROPERTY(bool wallpaper READ wallpaper WRITE setWallpaper NOTIFY wallpaperChanged)
  // The settings as a Plasma wallpaper's configuration or an SDDM theme's config name them
  // (GeneralVarNum, ...), followed as they change; each key it holds sets the property of the
  // same name with a small first letter.
  Q_PROPERTY(
      QObject* configuration READ configuration WRITE setConfiguration NOTIFY configurationChanged)
  TESS_RAIN_SETTINGS(TESS_RAIN_PROPERTY)

 public:
  explicit TRainItem(QQuickItem* parent = nullptr);
  ~TRainItem() override;

  bool running() const { return running_; }
  void setRunning(bool running);
  double maxFps() const { return maxFps_; }
  void setMaxFps(double maxFps);
  int seed() const { return static_cast<int>(seed_); }
  void setSeed(int seed);
  bool wallpaper() const { return wallpaper_; }
  void setWallpaper(bool wallpaper);
  QObject* configuration() const { return configuration_; }
  void setConfiguration(QObject* configuration);

  // The scene steps taken since the scene began (with its settings, seed and size as they are).
  Q_INVOKABLE int stepsTaken() const { return stepsTaken_; }
  // Frames drawn since the item was made.
  Q_INVOKABLE int framesDrawn() const { return framesDrawn_; }

 signals:
  void runningChanged();
  void maxFpsChanged();
  void seedChanged();
  void wallpaperChanged();
  void settingsChanged();
  void configurationChanged();

 protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

 private:
  // Whether frames are wanted now: the item, its window and the scene can be seen.
  bool Wanted() const;
  // Asks Qt Quick for the next frame when its steps come due (after every frame shown, and
  // whenever something that decides it changed).
  void AskForFrame();
  void Restart();
  TSettings CurrentSettings(ScreenSize size) const;
  double FrameCap() const;
  void FollowWindow(QQuickWindow* window);
  void TakeConfigured(const TSettingKey& key);

  TRunOptions options_;
  bool running_ = true;
  double maxFps_ = 0;
  uint32_t seed_;
  bool wallpaper_ = false;
  std::unique_ptr<TPowerSource> power_;
  bool pausedOnPower_ = false;
  // Changed on the GUI thread, taken up when the scene graph synchronises (with the GUI thread
  // waiting, as Qt Quick guarantees).
  bool sceneStale_ = true;
  bool restartSteps_ = false;
  TItemSteps steps_;
  TSettings::TWallpaperKeys wallpaperKeys_;
  int stepsTaken_ = 0;
  int framesDrawn_ = 0;
  QTimer due_;
  QPointer<QQuickWindow> window_;
  QPointer<QObject> configuration_;
  QMetaObject::Connection frameShown_, windowShown_;
  TESS_RAIN_SETTINGS(TESS_RAIN_MEMBER)
};

}  // namespace tess
