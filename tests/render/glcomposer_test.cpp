// The GL composer against the processor on what the scenes rarely do: more pictures than its
// atlas holds (packed afresh at the next frame), pictures too large for it or for any texture of
// the device, and pictures redrawn between frames. Runs on Mesa's rasteriser where there is no GPU.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/dx/checkframes.h"
#include "render/dx/surface.h"
#include "render/frame/faults.h"
#include "render/gl/egl/eglheadless.h"
#include "render/gl/glcomposer.h"
#include "render/gl/gltextures.h"
#include "render/gl/selfcheck.h"

namespace tess {
namespace {

struct Pictures {
  const char* name;
  int count;
  int size;        // each picture is size x size
  int height = 0;  // or size x height
};

class GlComposer : public ::testing::TestWithParam<Pictures> {};

void Paint(TDirectDrawSurface& picture, int seed) {
  for (int y = 0; y < picture.Height(); y += 3) {
    for (int x = 0; x < picture.Width(); x += 3)
      picture.WritePixel(x, y, ((x * 7 + seed * 31) << 16) | ((y * 5 + seed) << 8) | 0x40);
  }
}

TEST_P(GlComposer, DrawsWhatTheProcessorDrawsWhateverThePictures) {
  TEglHeadless context;
  if (!context.Ready()) GTEST_SKIP() << "no OpenGL ES 3.0 without a display: " << context.Error();
  TGlComposer composer;
  ASSERT_TRUE(composer.Ready()) << composer.Error();
  TDirectDraw ddraw;
  std::vector<std::unique_ptr<TDirectDrawSurface>> pictures;
  for (int i = 0; i < GetParam().count; ++i) {
    auto& picture = pictures.emplace_back(std::make_unique<TDirectDrawSurface>(ddraw));
    picture->SetSize(GetParam().size, GetParam().height > 0 ? GetParam().height : GetParam().size);
    // (black: the key)
    Paint(*picture, i);
  }
  TDirectDrawSurface onProcessor(ddraw), onDevice(ddraw);
  for (TDirectDrawSurface* back : {&onProcessor, &onDevice}) {
    back->SetDeferred(true);
    back->SetSize(640, 480);
  }
  onDevice.SetExecutor(&composer);
  for (int frame = 0; frame < 3; ++frame) {
    if (frame == 2) Paint(*pictures.front(), 99);  // a picture drawn into between frames
    for (TDirectDrawSurface* back : {&onProcessor, &onDevice}) {
      back->FillDeviceColor(0x203040);
      for (size_t i = 0; i < pictures.size(); ++i) {
        const int x = static_cast<int>(i % 8) * 80 - 20 + frame,
                  y = static_cast<int>(i / 8) * 60 - 10;
        back->BlitStretched({x, y, x + 97, y + 71}, pictures[i]->Bounds(), pictures[i].get(),
                            i % 3 != 0);
      }
      back->CommitFrame();
    }
    const auto failure = onDevice.TakeExecutorFailure();
    ASSERT_FALSE(failure.has_value()) << *failure;
    ASSERT_EQ(composer.ReadBack(), onProcessor.Pixels()) << "frame " << frame;
    // The background fill, then one call per texture at most.
    EXPECT_LE(composer.DrawCallsLastFrame(), GetParam().count + 1) << "frame " << frame;
  }
  RecordProperty("device_bytes", std::to_string(composer.DeviceBytes()));
}

INSTANTIATE_TEST_SUITE_P(Pictures, GlComposer,
                         ::testing::Values(Pictures{"ManySmall", 64, 24},
                                           Pictures{"MoreThanTheAtlasHolds", 40, 400},
                                           Pictures{"TooLargeForTheAtlas", 3, 700},
                                           Pictures{"WiderThanTheDevicesTextures", 1, 40000, 600}),
                         [](const auto& param) { return std::string(param.param.name); });

// A picture of `width` x `height` pixels of one value, published in `table` under `id`.
struct Picture {
  std::vector<uint32_t> pixels;
  TPictureId id;
  Picture(TPictureTable& table, int width, int height, uint32_t value)
      : pixels(static_cast<size_t>(width) * height, 0xFF000000 | value), id(table.Add()) {
    table[id] = {pixels.data(),        width, width, height, 0, NextPictureVersion(),
                 {0, 0, width, height}};
  }
};

TDrawRecord WholeBlitOf(const TPicture& picture, TPictureId id) {
  const TRect dest = RectOfSize(std::min(picture.width, 640), std::min(picture.height, 480));
  return {dest, dest, picture.Bounds(), id, TDrawRecord::Kind::kBlit, false};
}

// Where the device keeps each picture, found by number: the atlas the small ones share, a
// texture of its own for one larger than the atlas takes, the picture sampled first where it is
// larger than any texture; the same place until the picture changes; an atlas that ran full packed
// afresh at the next frame.
TEST(GlTextures, PlacesEachPictureOnceUntilItChanges) {
  TEglHeadless context;
  if (!context.Ready()) GTEST_SKIP() << "no OpenGL ES 3.0 without a display: " << context.Error();
  int replaced = 0;  // uploads over pixels a texture held
  TGlTextures textures([&](uint32_t) { ++replaced; });
  TPictureTable table;
  const auto place = [&](const Picture& picture) {
    TGlTextures::TPlace where;
    EXPECT_EQ(textures.PlaceOf(WholeBlitOf(table[picture.id], picture.id), table, where),
              TGlTextures::TPlacing::kPlaced);
    return where;
  };
  // The pictures a frame draws from are in the table before the frame begins.
  const Picture small(table, 8, 8, 1), other(table, 9, 7, 2),
      large(table, TGlTextures::kAtlasLargest + 1, 64, 3), wide(table, 40000, 600, 4);
  constexpr int kSide = 400,
                kFit = (TGlTextures::kAtlasSize / kSide) * (TGlTextures::kAtlasSize / kSide);
  std::vector<Picture> many;
  many.reserve(kFit + 1);
  for (int i = 0; i <= kFit; ++i)
    many.emplace_back(table, kSide, kSide, 5);
  textures.BeginFrame(table);
  const TGlTextures::TPlace atlas = place(small);
  EXPECT_EQ(place(other).texture, atlas.texture) << "small pictures share the atlas";
  EXPECT_EQ(place(small).x, atlas.x) << "a picture placed stays where it is";
  EXPECT_EQ(place(small).y, atlas.y);
  EXPECT_EQ(replaced, 0);
  table[small.id].version = NextPictureVersion();  // drawn into since
  textures.EndFrame();
  textures.BeginFrame(table);
  EXPECT_EQ(place(small).x, atlas.x) << "a changed picture is uploaded where it was";
  EXPECT_EQ(replaced, 1);
  EXPECT_NE(place(large).texture, atlas.texture) << "a large picture has a texture of its own";
  EXPECT_TRUE(place(wide).sampled) << "a picture wider than any texture is sampled to the blit";
  // Pictures that fill the atlas: the one that finds no room waits in a texture of its own, and
  // the next frame packs everything afresh.
  for (int i = 0; i < kFit; ++i)
    EXPECT_EQ(place(many[static_cast<size_t>(i)]).texture, atlas.texture) << i;
  EXPECT_NE(place(many.back()).texture, atlas.texture);
  textures.EndFrame();
  textures.BeginFrame(table);
  EXPECT_EQ(textures.PicturesPlaced(), 2u) << "the atlas emptied: the own textures stay";
  EXPECT_EQ(place(many.front()).texture, atlas.texture) << "placed afresh in the atlas";
}

struct Device {
  const char* name;
  bool misroundsText;
  TTextPath textPath;
};

class GlSelfCheck : public ::testing::TestWithParam<Device> {};

// A device whose text differs from the processor's by one in a rounding is caught by the text's
// proof, and its text is read back: the check's frame of every kind, text over pictures among
// them, is then exact, so no wrong pixel reaches the screen either way.
TEST_P(GlSelfCheck, ChoosesTheTextPathThatDrawsTheProcessorsPixels) {
  TEglHeadless context;
  if (!context.Ready()) GTEST_SKIP() << "no OpenGL ES 3.0 without a display: " << context.Error();
  TGlComposer composer;
  TInjectedFaults device;
  device.misroundText = GetParam().misroundsText;
  TFaultScope faults(device);
  const TCheckFrames frames;
  const TSelfCheck check = RunSelfCheck(composer, frames.Frames());
  EXPECT_TRUE(check.passed) << check.why;
  EXPECT_EQ(check.textPath, GetParam().textPath) << check.textWhy;
  EXPECT_EQ(composer.TextPath(), check.textPath);
  RecordProperty("milliseconds", std::to_string(check.milliseconds));
  RecordProperty("text", DescribeTextPath(check));
}

INSTANTIATE_TEST_SUITE_P(Devices, GlSelfCheck,
                         ::testing::Values(Device{"Exact", false, TTextPath::kShader},
                                           Device{"RoundingTextDown", true, TTextPath::kReadBack}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace tess
