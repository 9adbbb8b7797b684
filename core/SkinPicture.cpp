#include "core/SkinPicture.h"

#include <QImageReader>

// The framework's global picture holder is not part of the library yet: until it is, the skin
// counts as loaded when the file decodes as an image. When it arrives this becomes
// GetGlobalPicture()->Load(path).
int LoadSkinPicture(const QString& path)
{
    QImageReader reader(path);
    return reader.read().isNull() ? 0 : 1;
}
