#pragma once

#include "core/HarbixApi.h"

#include <QString>

// One line on standard error, prefixed with the program's name: what went wrong where no window
// can say it (a failed start, a failure on a worker thread, what the operator log could not keep).
// Line breaks inside the text become blanks. Safe on any thread.
HARBIX_API void ReportOnStandardError(const QString& line);
