#pragma once

// Bitmaps the framework library carries in itself, by resource id. The skin generator draws them
// at build time and the build compiles them into the library. Each is a strip of 16 x 16 images
// side by side, magenta (0xFF00FF) transparent, as the image strips of the program folder are.

#include "core/HarbixApi.h"

#include <QIcon>
#include <QList>

class QImage;

namespace skin {

inline constexpr int kBitmapUserTree = 137;  // the user management tree: image 0 the root, 1 an operator

} // namespace skin

// The images of a strip: every whole 16 x 16 cell from the left, magenta transparent.
HARBIX_API QList<QIcon> StripImages(const QImage& strip);
// The images of a bitmap resource of the library; none for an id it does not carry.
HARBIX_API QList<QIcon> ResourceImages(int resourceId);
