#pragma once

#include "core/HarbixApi.h"

#include <QString>

// The program folder: where the executable, its libraries and its data files lie.
// Ends with a '/'. Tests point it at a folder of their own.
HARBIX_API QString ProgramFolder();
HARBIX_API void SetProgramFolder(const QString& folder);
