#pragma once
// One scene of the rain for a Qt Quick item: the saver's engine over a generator of its own,
// drawing into an image of the item's size. The item's output is the processor: its frames
// reach the screen as a texture of Qt Quick's scene graph on every backend (OpenGL, Vulkan, the
// software renderer), the same pixels as the saver's own window and the headless renderer.
#include <QImage>
#include <QRegion>
#include <QSize>
#include <cstdint>
#include <memory>
#include <string>

#include "core/random.h"
#include "core/runoptions.h"
#include "render/present/imagepresenter.h"
#include "settings/settings.h"

namespace tess {

class TFrameOutput;
class TSaverEngine;

class TRainScene {
 public:
  // `settings` as the file's reader left them (the engine bounds them to `size` itself);
  // `shownBy` names what shows the frames, for the statistics ("Qt Quick's OpenGL scene graph").
  TRainScene(const TSettings& settings, uint32_t seed, QSize size, const TRunOptions& options,
             const std::string& shownBy);
  ~TRainScene();
  TRainScene(const TRainScene&) = delete;
  TRainScene& operator=(const TRainScene&) = delete;

  QSize Size() const { return screen_.ClientSize(); }
  // The frames from the next on are of `size` (not empty); the scene goes on as it was.
  void Resize(QSize size);
  // The scene `steps` steps on, the last drawn; false when the surface could not draw it.
  bool DrawFrame(int steps);
  // The last frame drawn. Its pixels change only in DrawFrame and Resize.
  const QImage& Frame() const { return screen_.Screen(); }
  // Where the last frame drawn differs from the one before it: everywhere for the first frame
  // and the first at a new size.
  QRegion Changed() const;

 private:
  RandomGenerator random_;
  TImagePresenter screen_;
  std::unique_ptr<TFrameOutput> output_;
  std::unique_ptr<TSaverEngine> engine_;
  bool wholeFrameNext_ = true;
  bool wholeFrame_ = true;
};

}  // namespace tess
