#include "controller/ControllerFactory.h"

#include "controller/ControllerText.h"
#include "controller/ControllerTypes.h"

#include <iterator>

namespace {
constexpr int kNameChars = kCtrlTypeNameSize - 1;

// Cursors are 1-based positions carried in a pointer, so that null means "start".
size_t PositionOf(void* cursor)
{
    return reinterpret_cast<quintptr>(cursor);
}

void* CursorOf(size_t position)
{
    return reinterpret_cast<void*>(quintptr(position));
}
} // namespace

CControllerFactory::CControllerFactory() = default;
CControllerFactory::CControllerFactory(const CControllerFactory& other) = default;
CControllerFactory& CControllerFactory::operator=(const CControllerFactory& other) = default;
CControllerFactory::~CControllerFactory() = default;

void CControllerFactory::RegNewType(quint32 type, CtrlTypeFillFunc fill)
{
    m_types[type] = fill;
}

int CControllerFactory::GetTypeInfo(quint32 type, _tagCtrlTypeInfo* info, int nameOnly) const
{
    const auto it = m_types.find(type);
    if (it == m_types.end() || !info || !it->second)
        return 0;
    it->second(info, nameOnly);
    return 1;
}

const std::pair<const quint32, CtrlTypeFillFunc>* CControllerFactory::EntryAt(void* cursor) const
{
    const size_t position = PositionOf(cursor);
    if (position >= m_types.size())
        return nullptr;
    return &*std::next(m_types.begin(), std::ptrdiff_t(position));
}

void* CControllerFactory::EnumSupportType(quint32& type, void* cursor) const
{
    const auto* entry = EntryAt(cursor);
    if (!entry)
        return nullptr;
    type = entry->first;
    return CursorOf(PositionOf(cursor) + 1);
}

void* CControllerFactory::EnumSupportDevice(_tagCtrlTypeInfo* info, void* cursor, int nameOnly) const
{
    const auto* entry = EntryAt(cursor);
    if (!entry || !info)
        return nullptr;
    if (entry->second)
        entry->second(info, nameOnly);
    return CursorOf(PositionOf(cursor) + 1);
}

CControllerFactory* GetControllerFactory()
{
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
    const CtrlTypeEntry* entry = FindCtrlType(type);
    if (!entry)
        return QString();
    return RegistryText(entry->nameId, QString::fromLatin1(entry->englishName)).left(kNameChars);
}

void SetDevPresent(quint32& mask, quint32 type)
{
    if (const CtrlTypeEntry* entry = FindCtrlType(type))
        mask |= entry->familyBit;
}
