/*
 * Maps controller type codes to functions that fill in a type description, and lets callers look
 * up one type or walk them all. GetControllerFactory builds the map once through
 * RegisterSupportedTypes; lookups and walks then call the registered fill functions. Model names
 * and family bits do not come from the map: names are chosen by a switch here, and family bits are
 * found in the type table behind FindCtrlType.
 */
#include "controller/ControllerFactory.h"

#include "controller/ControllerTypes.h"
#include "core/Language.h"
#include "core/TextConvert.h"

#include <iterator>

namespace {
constexpr int kFactoryNameChars = kCtrlTypeNameSize - 1;

// Cursors are 1-based positions carried in a pointer, so that null means "start".
size_t PositionOf(void* cursor)
{
    return reinterpret_cast<quintptr>(cursor);
}

// The cursor is a plain number and must not be dereferenced. It equals the count of entries
// already visited, so a returned cursor is at least 1 and cannot be mistaken for the start.
void* CursorOf(size_t position)
{
    return reinterpret_cast<void*>(quintptr(position));
}

// The model's name in the current language, its English name when the language lacks it.
QString ModelNameText(quint32 type)
{
    // A type added to the type table needs a case here too; otherwise its name is empty.
    switch (type) {
    case 0x10022: return LangText(0, 0, 10001, QStringLiteral("QB-610"));
    case 0x10044: return LangText(0, 0, 10002, QStringLiteral("QB-630"));
    case 0x10122: return LangText(0, 0, 10003, QStringLiteral("QN-610"));
    case 0x10144: return LangText(0, 0, 10004, QStringLiteral("QN-630"));
    case 0x10212: return LangText(0, 0, 10005, QStringLiteral("VS-610"));
    case 0x10312: return LangText(0, 0, 10006, QStringLiteral("VT-610"));
    case 0x10213: return LangText(0, 0, 10007, QStringLiteral("VS-610K"));
    case 0x10313: return LangText(0, 0, 10008, QStringLiteral("VT-610K"));
    case 0x10222: return LangText(0, 0, 10009, QStringLiteral("VN-610"));
    case 0x10244: return LangText(0, 0, 10010, QStringLiteral("VN-630"));
    case 0x10245: return LangText(0, 0, 10011, QStringLiteral("VN-620"));
    case 0x10246: return LangText(0, 0, 10012, QStringLiteral("VN-620K"));
    case 0x10216: return LangText(0, 0, 10013, QStringLiteral("VX-630"));
    case 0x10220: return LangText(0, 0, 10014, QStringLiteral("VB-610"));
    case 0x10247: return LangText(0, 0, 10020, QStringLiteral("VN-620P"));
    case 0x10249: return LangText(0, 0, 10021, QStringLiteral("VN-640P"));
    case 0x10260: return LangText(0, 0, 10030, QStringLiteral("VR-620"));
    case 0x10262: return LangText(0, 0, 10031, QStringLiteral("VR-640"));
    case 0x10264: return LangText(0, 0, 10032, QStringLiteral("VR-650"));
    }
    return QString();
}
} // namespace

CControllerFactory::CControllerFactory() = default;
CControllerFactory::CControllerFactory(const CControllerFactory& other) = default;
CControllerFactory& CControllerFactory::operator=(const CControllerFactory& other) = default;
CControllerFactory::~CControllerFactory() = default;

void CControllerFactory::RegNewType(quint32 type, CtrlTypeFillFunc fill)
{
    // Registering a code again replaces its fill function.
    m_types[type] = fill;
}

int CControllerFactory::GetTypeInfo(quint32 type, _tagCtrlTypeInfo* info, int nameOnly) const
{
    const auto it = m_types.find(type);
    // A null info or a null fill function also yields 0.
    if (it == m_types.end() || !info || !it->second)
        return 0;
    it->second(info, nameOnly);
    return 1;
}

const std::pair<const quint32, CtrlTypeFillFunc>* CControllerFactory::EntryAt(void* cursor) const
{
    const size_t position = PositionOf(cursor);
    // With 19 types, positions 0 to 18 are valid and 19 ends the walk. Positions follow code
    // order, so registering a lower code during a walk shifts the entries still to come.
    if (position >= m_types.size())
        return nullptr;
    // Map iterators advance one step at a time, so reaching an entry takes longer the further it
    // is into the map.
    return &*std::next(m_types.begin(), std::ptrdiff_t(position));
}

void* CControllerFactory::EnumSupportType(quint32& type, void* cursor) const
{
    const auto* entry = EntryAt(cursor);
    if (!entry)
        return nullptr;
    type = entry->first;
    // The last type still comes with a non-null cursor. Null means that this call delivered no
    // type, so callers test the result before using type.
    return CursorOf(PositionOf(cursor) + 1);
}

void* CControllerFactory::EnumSupportDevice(_tagCtrlTypeInfo* info, void* cursor, int nameOnly) const
{
    const auto* entry = EntryAt(cursor);
    if (!entry || !info)
        return nullptr;
    // An entry without a fill function leaves *info as it was, yet the walk moves on past it.
    if (entry->second)
        entry->second(info, nameOnly);
    return CursorOf(PositionOf(cursor) + 1);
}

CControllerFactory* GetControllerFactory()
{
    // Initialisation of a local static runs once even when several threads arrive together, and
    // the registry is complete before its address is returned. The object belongs to the process;
    // callers must not delete it.
    static CControllerFactory factory = [] {
        CControllerFactory filled;
        RegisterSupportedTypes(filled);
        return filled;
    }();
    return &factory;
}

int GetControllerTypeInfo(quint32 type, _tagCtrlTypeInfo& info, int nameOnly)
{
    return GetControllerFactory()->GetTypeInfo(type, &info, nameOnly);
}

QString GetCtrlTypeName(quint32 type)
{
    return LeftWhole(ModelNameText(type), kFactoryNameChars);
}

void SetDevPresent(quint32& mask, quint32 type)
{
    // Types of one family share a bit, so the mask tells which families are present, not which
    // models.
    if (const CtrlTypeEntry* entry = FindCtrlType(type))
        mask |= entry->familyBit;
}
