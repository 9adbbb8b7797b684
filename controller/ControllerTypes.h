#pragma once

#include "controller/CtrlTypeInfo.h"

#include <QtGlobal>

class CControllerFactory;

// One supported model: its name text and device family.
struct CtrlTypeEntry
{
    quint32 type;
    unsigned nameId;         // language text (0, 0, nameId)
    const char* englishName; // used when the language lacks the text
    quint32 familyBit;       // the bit SetDevPresent sets
};

// The supported model of that code, or null.
const CtrlTypeEntry* FindCtrlType(quint32 type);

// Registers every supported model with its own fill function.
void RegisterSupportedTypes(CControllerFactory& factory);
