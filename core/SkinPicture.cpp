/*
 * Hands the path to the global picture and returns its result.
 */
#include "core/SkinPicture.h"

#include "ui/Picture.h"

int LoadSkinPicture(const QString& path)
{
    return GetGlobalPicture()->Load(path);
}
