#pragma once

#include "controller/CtrlTypeInfo.h"

#include <QtGlobal>

class CControllerFactory;

// One supported model and its device family.
struct CtrlTypeEntry
{
    quint32 type;
    quint32 familyBit; // the bit SetDevPresent sets
};

// The supported model of that code, or null.
const CtrlTypeEntry* FindCtrlType(quint32 type);

// Registers every supported model with its own fill function.
void RegisterSupportedTypes(CControllerFactory& factory);
