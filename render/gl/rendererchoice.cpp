#include "render/gl/rendererchoice.h"

#include <cstdio>
#include <mutex>

namespace tess {

namespace {

// The process's standard error is one, whichever window's renderer speaks: each says its choice
// only when it differs from the last one said.
std::mutex announcing;
std::string lastAnnounced;

}  // namespace

std::string RefuseDevice(TRendererMode mode, const std::string& renderer, bool software) {
  if (mode == TRendererMode::kSoftware) return "TESSARINE_RENDERER=software";
  if (mode == TRendererMode::kAuto && software)
    return "the only GL is a software rasteriser, " + renderer;
  return {};
}

std::string DescribeGl(const std::string& renderer, const std::string& textPath) {
  return "gl (" + renderer + (textPath.empty() ? "" : ", " + textPath) + ")";
}

std::string DescribeSoftware(const std::string& why) {
  return "software (" + why + ")";
}

void AnnounceRenderer(const std::string& description) {
  const std::lock_guard guard(announcing);
  if (description == lastAnnounced) return;
  lastAnnounced = description;
  std::fprintf(stderr, "tessarine: renderer %s\n", description.c_str());
  std::fflush(stderr);
}

}  // namespace tess
