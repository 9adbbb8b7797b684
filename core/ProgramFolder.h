#pragma once

#include "core/HarbixApi.h"

#include <QString>

// The program folder: where the executable, its libraries and its data files lie.
// Ends with a '/'; empty when the executable's own path cannot be read (the languages then do
// not load and start-up fails). Tests point it at a folder of their own.
HARBIX_API QString ProgramFolder();
HARBIX_API void SetProgramFolder(const QString& folder);
// The link that names the running executable, /proc/self/exe; a test names another to see a
// machine where it cannot be read. Empty restores it. The folder is looked up again.
HARBIX_API void SetExecutableLink(const QString& link);
