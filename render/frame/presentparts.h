#pragma once
#include <QRect>
#include <span>

namespace tess {

// What a frame changed: rectangles of the back surface, which may overlap; their union is shown.
using TPresentParts = std::span<const QRect>;

}  // namespace tess
