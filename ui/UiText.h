#pragma once

#include "ui/UiServices.h"

#include <QString>

// The language text (type, main id, string id) through the framework's text seam; empty when
// the language has none.
inline QString UiText(int type, unsigned mainId, unsigned stringId)
{
    QString text;
    UiGetString(type, mainId, stringId, text);
    return text;
}
