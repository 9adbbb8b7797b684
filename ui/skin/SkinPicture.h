#pragma once

#include <QString>

// Loads the skin picture into the framework's global picture; 1 on success, 0 when the file
// cannot be read or decoded. Internal to the library's start-up.
int LoadSkinPicture(const QString& path);
