#pragma once
// How a surface's pixels hold their raw colour 0x00RRGGBB: Qt's Format_RGB32 keeps the top byte
// set.
#include <cstdint>

namespace tess {

constexpr uint32_t kOpaque = 0xFF000000u;
constexpr uint32_t kRawMask = 0x00FFFFFFu;

}  // namespace tess
