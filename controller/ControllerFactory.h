#pragma once

#include "controller/ControllerApi.h"
#include "controller/CtrlTypeInfo.h"

#include <QString>
#include <map>

// Fills the record of one type; with nameOnly non-zero only the type and the name.
using CtrlTypeFillFunc = void (*)(_tagCtrlTypeInfo* info, int nameOnly);

// The registry of the supported controller models, ordered by type code.
class CONTROLLER_API CControllerFactory
{
public:
    CControllerFactory();
    CControllerFactory(const CControllerFactory& other);
    CControllerFactory& operator=(const CControllerFactory& other);
    ~CControllerFactory();

    void RegNewType(quint32 type, CtrlTypeFillFunc fill);

    // 1 after filling *info, 0 when the type is not registered (*info untouched).
    int GetTypeInfo(quint32 type, _tagCtrlTypeInfo* info, int nameOnly) const;

    // Walk the types in ascending order: start with a null cursor; each call gives the
    // next type and the cursor for the call after it, or null past the last type.
    void* EnumSupportType(quint32& type, void* cursor) const;
    void* EnumSupportDevice(_tagCtrlTypeInfo* info, void* cursor, int nameOnly) const;

private:
    const std::pair<const quint32, CtrlTypeFillFunc>* EntryAt(void* cursor) const;

    std::map<quint32, CtrlTypeFillFunc> m_types;
};

// The one registry of the process, filled with every supported model on first use.
CONTROLLER_API CControllerFactory* GetControllerFactory();

CONTROLLER_API int GetControllerTypeInfo(quint32 type, _tagCtrlTypeInfo& info, int nameOnly);

// The model name (at most 19 characters) in the current language; empty for an unknown type.
CONTROLLER_API QString GetCtrlTypeName(quint32 type);

// ORs the device family bit of the type into mask; an unknown type leaves it as it is.
CONTROLLER_API void SetDevPresent(quint32& mask, quint32 type);
