#pragma once

#include "core/HarbixApi.h"

class QLineEdit;

// A line edit's length limit that keeps characters whole. The platform's edit counts UTF-16
// units and cuts a typed or pasted text at the limit, which may leave the first half of a
// surrogate pair behind; that half goes too. A validator the edit already has still decides.
HARBIX_API void SetMaxLengthWhole(QLineEdit* edit, int limit);
