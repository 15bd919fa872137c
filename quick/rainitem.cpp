#include "quick/rainitem.h"

#include <QQmlPropertyMap>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QScreen>
#include <algorithm>
#include <chrono>
#include <random>

#include "quick/glframetexture.h"
#include "quick/rainscene.h"
#include "quick/rainsettings.h"
#include "saver/powersource.h"

namespace tess {

namespace {

// A frame due within this much is asked for at once: Qt Quick shows it at its next refresh, by
// which the frame's steps are due. One due later is asked for when it is due, not before: a frame
// asked for early would find nothing to draw, and Qt Quick would draw the scene twice for one
// frame of the rain (a frame cap would save nothing).
constexpr int64_t kAskAtOnceNanoseconds = 4'000'000;

// What shows the frames, for the statistics.
std::string SceneGraphName(QQuickWindow& window) {
  switch (window.rendererInterface()->graphicsApi()) {
    case QSGRendererInterface::Software:
      return "Qt Quick's software scene graph";
    case QSGRendererInterface::OpenGL:
      return "Qt Quick's OpenGL scene graph";
    case QSGRendererInterface::Vulkan:
      return "Qt Quick's Vulkan scene graph";
    default:
      return "Qt Quick's scene graph";
  }
}

uint32_t FreshSeed() {
  return std::random_device{}();
}

// The scene of one item, and the texture of its last frame: they live on Qt Quick's render
// thread, with the scene graph, and go with it.
class TRainNode : public QSGNode {
 public:
  ~TRainNode() override {
    // The picture goes before the texture it shows.
    if (image_ != nullptr) {
      removeChildNode(image_);
      delete image_;
    }
  }

  std::unique_ptr<TRainScene> scene;

  // Shows the scene's last frame over `rect`, whose pixels differ from the frame shown before
  // only in `changed`. A texture made from the frame reads its pixels, which change only when the
  // next one is drawn, at a later synchronisation: Qt Quick has drawn this one by then.
  void ShowFrame(QQuickWindow& window, QRectF rect, const QRegion& changed) {
    const QImage& frame = scene->Frame();
    if (!glAsked_) {
      gl_ = TGlFrameTexture::ForWindow(window);
      glAsked_ = true;
    }
    QSGTexture* shown = gl_ ? gl_->Show(window, frame, changed) : nullptr;
    if (shown == nullptr) {
      const QImage pixels(frame.constBits(), frame.width(), frame.height(), frame.bytesPerLine(),
                          frame.format());
      made_.reset(window.createTextureFromImage(pixels, QQuickWindow::TextureIsOpaque));
      shown = made_.get();
    }
    if (image_ == nullptr) {
      image_ = window.createImageNode();
      image_->setFlag(OwnedByParent, false);
      image_->setFiltering(QSGTexture::Nearest);
      appendChildNode(image_);
    }
    if (image_->texture() != shown) {
      image_->setTexture(shown);
    } else {
      image_->markDirty(QSGNode::DirtyMaterial);  // the same texture, new pixels
    }
    Place(rect);
  }
  void Place(QRectF rect) {
    if (image_ != nullptr && image_->rect() != rect) image_->setRect(rect);
  }

 private:
  QSGImageNode* image_ = nullptr;
  bool glAsked_ = false;
  std::unique_ptr<TGlFrameTexture> gl_;
  std::unique_ptr<QSGTexture> made_;
};

}  // namespace

TRainItem::TRainItem(QQuickItem* parent)
    : QQuickItem(parent), options_(RunOptionsFromEnvironment()), seed_(FreshSeed()), steps_(60) {
  setFlag(ItemHasContents);
  due_.setSingleShot(true);
  due_.setTimerType(Qt::PreciseTimer);
  connect(&due_, &QTimer::timeout, this, &QQuickItem::update);
  connect(this, &TRainItem::settingsChanged, this, [this] {
    sceneStale_ = true;
    update();
  });
  connect(this, &QQuickItem::visibleChanged, this, [this] { Restart(); });
}

TRainItem::~TRainItem() = default;

void TRainItem::setRunning(bool running) {
  if (running == running_) return;
  running_ = running;
  emit runningChanged();
  Restart();
}

void TRainItem::setMaxFps(double maxFps) {
  if (maxFps == maxFps_) return;
  maxFps_ = maxFps;
  emit maxFpsChanged();
  update();
}

void TRainItem::setSeed(int seed) {
  if (static_cast<uint32_t>(seed) == seed_) return;
  seed_ = static_cast<uint32_t>(seed);
  emit seedChanged();
  sceneStale_ = true;
  update();
}

void TRainItem::setWallpaper(bool wallpaper) {
  if (wallpaper == wallpaper_) return;
  wallpaper_ = wallpaper;
  emit wallpaperChanged();
  if (wallpaper_ && !power_) {
    power_ = std::make_unique<TPowerSource>();
    power_->OnChange = [this] { Restart(); };
  }
  Restart();
}

void TRainItem::setConfiguration(QObject* configuration) {
  if (configuration == configuration_) return;
  if (configuration_ != nullptr) disconnect(configuration_, nullptr, this, nullptr);
  configuration_ = configuration;
  for (const TSettingKey& key : SettingKeys()) {
    if (key.ForTheScene()) TakeConfigured(key);
  }
  if (auto* map = qobject_cast<QQmlPropertyMap*>(configuration)) {
    connect(map, &QQmlPropertyMap::valueChanged, this, [this](const QString& name) {
      for (const TSettingKey& key : SettingKeys()) {
        if (key.ForTheScene() && name.toStdString() == ConfigNameOf(key)) TakeConfigured(key);
      }
    });
  }
  emit configurationChanged();
}

void TRainItem::TakeConfigured(const TSettingKey& key) {
  const QString name = QString::fromStdString(ConfigNameOf(key));
  QVariant value;
  if (auto* map = qobject_cast<QQmlPropertyMap*>(configuration_.data())) {
    value = map->value(name);
  } else if (configuration_ != nullptr) {
    value = configuration_->property(name.toUtf8().constData());
  }
  setProperty(PropertyNameOf(key).c_str(), value);
}

bool TRainItem::Wanted() const {
  if (!running_ || !isVisible() || window_ == nullptr || !window_->isVisible()) return false;
  return !(wallpaper_ && WallpaperFramesOnPower(wallpaperKeys_, power_->OnBattery()).paused);
}

double TRainItem::FrameCap() const {
  double cap = maxFps_ > 0 ? maxFps_ : 0;
  if (wallpaper_) {
    const double power = WallpaperFramesOnPower(wallpaperKeys_, power_->OnBattery()).maxFps;
    cap = cap > 0 ? std::min(cap, power) : power;
  }
  return cap;
}

void TRainItem::Restart() {
  restartSteps_ = true;
  AskForFrame();
}

void TRainItem::AskForFrame() {
  due_.stop();
  if (!Wanted()) return;
  const int64_t until = steps_.UntilDue();
  if (until <= kAskAtOnceNanoseconds) {
    update();
  } else {
    due_.start(std::chrono::milliseconds((until + 999'999) / 1'000'000));
  }
}

void TRainItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) update();
}

void TRainItem::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemSceneChange) FollowWindow(value.window);
}

void TRainItem::FollowWindow(QQuickWindow* window) {
  disconnect(frameShown_);
  disconnect(windowShown_);
  window_ = window;
  if (window == nullptr) return;
  const QScreen* screen = window->screen();
  steps_ = TItemSteps(screen != nullptr ? screen->refreshRate() : 60);
  // Every frame Qt Quick shows asks for the next one when it comes due (a frame is shown on the
  // render thread: the ask comes on the item's).
  frameShown_ = connect(
      window, &QQuickWindow::frameSwapped, this, [this] { AskForFrame(); }, Qt::QueuedConnection);
  windowShown_ = connect(window, &QWindow::visibleChanged, this, [this] { Restart(); });
  Restart();
}

TSettings TRainItem::CurrentSettings(ScreenSize size) const {
  const QMetaObject& meta = *metaObject();
  return SettingsFromValues(
      [&](const TSettingKey& key) {
        const int index = meta.indexOfProperty(PropertyNameOf(key).c_str());
        return index < 0 ? QVariant() : meta.property(index).read(this);
      },
      size);
}

// Runs on the render thread while the GUI thread waits: the item's state may be read and written.
QSGNode* TRainItem::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<TRainNode*>(old);
  const QSize size(static_cast<int>(width()), static_cast<int>(height()));
  if (size.isEmpty() || window_ == nullptr) {
    delete node;
    return nullptr;
  }
  if (node == nullptr) node = new TRainNode;
  if (!node->scene || sceneStale_) {
    const TSettings settings = CurrentSettings({size.width(), size.height()});
    wallpaperKeys_ = settings.Wallpaper;
    node->scene =
        std::make_unique<TRainScene>(settings, seed_, size, options_, SceneGraphName(*window_));
    sceneStale_ = false;
    restartSteps_ = true;
    stepsTaken_ = 0;
  }
  node->scene->Resize(size);
  if (restartSteps_) {
    steps_.Restart();
    restartSteps_ = false;
  }
  steps_.CapFrames(FrameCap());
  if (const int steps = Wanted() ? steps_.TakeDue() : 0; steps > 0) {
    if (node->scene->DrawFrame(steps)) {
      stepsTaken_ += steps;
      ++framesDrawn_;
      node->ShowFrame(*window_, QRectF(QPointF(), QSizeF(size)), node->scene->Changed());
    }
  }
  node->Place(QRectF(QPointF(), QSizeF(size)));
  return node;
}

}  // namespace tess
