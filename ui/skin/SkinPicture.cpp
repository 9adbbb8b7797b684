/*
 * Fills the global picture that the skin drawing reads from.
 */
#include "ui/skin/SkinPicture.h"

#include "ui/skin/Picture.h"

int LoadSkinPicture(const QString& path)
{
    return GetGlobalPicture()->Load(path);
}
