#include "controller/ControllerTypes.h"

#include "controller/ControllerFactory.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int kKeep = -1; // a lock relay byte the filler leaves as the caller had it
constexpr quint32 kAuthModeCard = 66;
constexpr quint32 kAuthModeFingerprint = 70;
constexpr int kNameChars = kCtrlTypeNameSize - 1;

// Device family bits.
constexpr quint32 kFamilyVn6x0 = 1;
constexpr quint32 kFamilyVn620 = 2;
constexpr quint32 kFamilyLift = 4;
constexpr quint32 kFamilyVb610 = 8;
constexpr quint32 kFamilyQ = 16;
constexpr quint32 kFamilyVs = 32;
constexpr quint32 kFamilyVt = 64;

// The layout a family's filler writes.
struct CtrlLayout
{
    quint32 linkKinds, linkKindCount, maxBusAddress;
    quint32 doorCount, twoReadersPerDoor, oneReaderDoorCount;
    quint32 alarmInputs, relays, extOutputs, extInputs;
    int lockRelay[4];
    quint8 outInFull[8];
    quint8 outInOther[8];
};

constexpr quint32 kSerialAndTcp = kLinkSerialBus | kLinkTcpIp;

constexpr CtrlLayout kQb610 = {kSerialAndTcp, 2, 127, 2, 1, 2, 4, 6, 4, 0, {0, 2, 4, 6},
                               {0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x00, 0x00},
                               {0x00, 0x10, 0x01, 0x02, 0x04, 0x08, 0x00, 0x00}};
constexpr CtrlLayout kQb630 = {kSerialAndTcp, 2, 127, 4, 1, 4, 4, 8, 4, 0, {0, 2, 4, 6},
                               {0x00, 0x10, 0x00, 0x20, 0x00, 0x40, 0x00, 0x80},
                               {0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x04, 0x08}};
constexpr CtrlLayout kQn610 = {kLinkTcpIp, 1, 0, 2, 1, 2, 4, 6, 4, 0, {0, 2, 4, 6},
                               {0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x00, 0x00},
                               {0x00, 0x10, 0x01, 0x02, 0x04, 0x08, 0x00, 0x00}};
constexpr CtrlLayout kQn630 = {kLinkTcpIp, 1, 0, 4, 1, 4, 4, 8, 4, 0, {0, 2, 4, 6},
                               {0x00, 0x10, 0x00, 0x20, 0x00, 0x40, 0x00, 0x80},
                               {0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x04, 0x08}};
constexpr CtrlLayout kRegistryOnly = {kLinkTcpIp, 1, 0, 1, 0, 2, 1, 2, 0, 0, {0, 2, kKeep, kKeep},
                                      {0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x00, 0x00},
                                      {0x00, 0x10, 0x01, 0x02, 0x04, 0x08, 0x00, 0x00}};
constexpr CtrlLayout kVb610 = {kSerialAndTcp, 2, 127, 2, 1, 2, 2, 3, 4, 4, {0, 1, kKeep, kKeep},
                               {0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00},
                               {0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00}};
constexpr CtrlLayout kVx630 = {kLinkTcpIp, 1, 0, 4, 0, 4, 4, 5, 4, 0, {0, 1, 2, 3},
                               {0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00},
                               {0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00}};
constexpr CtrlLayout kVn610 = {kLinkTcpIp, 1, 0, 2, 1, 2, 2, 3, 4, 4, {0, 1, kKeep, kKeep},
                               {0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00},
                               {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00}};
constexpr CtrlLayout kVn630 = {kLinkTcpIp, 1, 0, 4, 1, 4, 4, 5, 4, 4, {0, 1, 2, 3},
                               {0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00},
                               {0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00}};
constexpr CtrlLayout kVn620 = {kLinkTcpIp, 1, 0, 1, 0, 2, 1, 2, 0, 0, {0, kKeep, kKeep, kKeep},
                               {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                               {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};

struct TypeDefinition
{
    CtrlTypeEntry entry;
    const CtrlLayout* layout;
    bool fingerprint; // fingerprint readers: AuthMode 70
};

// Registration order; the registry itself is ordered by code.
constexpr TypeDefinition kTypes[] = {
    {{0x10022, kFamilyQ}, &kQb610, false},
    {{0x10044, kFamilyQ}, &kQb630, false},
    {{0x10122, kFamilyQ}, &kQn610, false},
    {{0x10144, kFamilyQ}, &kQn630, false},
    {{0x10212, kFamilyVs}, &kRegistryOnly, false},
    {{0x10213, kFamilyVs}, &kRegistryOnly, false},
    {{0x10312, kFamilyVt}, &kRegistryOnly, false},
    {{0x10313, kFamilyVt}, &kRegistryOnly, false},
    {{0x10216, kFamilyLift}, &kVx630, false},
    {{0x10220, kFamilyVb610}, &kVb610, false},
    {{0x10222, kFamilyVn6x0}, &kVn610, false},
    {{0x10244, kFamilyVn6x0}, &kVn630, false},
    {{0x10245, kFamilyVn620}, &kVn620, false},
    {{0x10246, kFamilyVn620}, &kVn620, false},
    {{0x10247, kFamilyVn620}, &kVn620, false},
    {{0x10249, kFamilyVn620}, &kVn620, false},
    {{0x10260, kFamilyVn620}, &kVn620, true},
    {{0x10262, kFamilyVn620}, &kVn620, true},
    {{0x10264, kFamilyVn620}, &kVn620, true},
};

const TypeDefinition* FindDefinition(quint32 type)
{
    const auto it = std::find_if(std::begin(kTypes), std::end(kTypes),
                                 [type](const TypeDefinition& d) { return d.entry.type == type; });
    return it == std::end(kTypes) ? nullptr : it;
}

void CopyName(_tagCtrlTypeInfo* info)
{
    const QString name = GetCtrlTypeName(info->type);
    std::fill(std::begin(info->name), std::end(info->name), u'\0');
    std::copy_n(name.utf16(), std::min<qsizetype>(name.size(), kNameChars), info->name);
}

void FillLayout(const CtrlLayout& layout, _tagCtrlTypeInfo* info)
{
    info->linkKinds = layout.linkKinds;
    info->linkKindCount = layout.linkKindCount;
    info->maxBusAddress = layout.maxBusAddress;
    info->doorCount = layout.doorCount;
    info->twoReadersPerDoor = layout.twoReadersPerDoor;
    info->oneReaderDoorCount = layout.oneReaderDoorCount;
    info->alarmInputs = layout.alarmInputs;
    info->relays = layout.relays;
    info->extOutputs = layout.extOutputs;
    info->extInputs = layout.extInputs;
    for (int door = 0; door < 4; ++door) {
        if (layout.lockRelay[door] != kKeep)
            info->lockRelay[door] = quint8(layout.lockRelay[door]);
    }
    std::memcpy(info->outInFull, layout.outInFull, sizeof info->outInFull);
    std::memcpy(info->outInOther, layout.outInOther, sizeof info->outInOther);
    info->authMode = kAuthModeCard;
}

// Each type registers its own fill function.
template <size_t Index>
void FillType(_tagCtrlTypeInfo* info, int nameOnly)
{
    const TypeDefinition& definition = kTypes[Index];
    info->type = definition.entry.type;
    CopyName(info);
    if (!nameOnly)
        FillLayout(*definition.layout, info);
    // The fingerprint models set their AuthMode even when only the name was asked for.
    if (definition.fingerprint)
        info->authMode = kAuthModeFingerprint;
}

template <size_t... Index>
void RegisterAll(CControllerFactory& factory, std::index_sequence<Index...>)
{
    (factory.RegNewType(kTypes[Index].entry.type, FillType<Index>), ...);
}

} // namespace

const CtrlTypeEntry* FindCtrlType(quint32 type)
{
    const TypeDefinition* definition = FindDefinition(type);
    return definition ? &definition->entry : nullptr;
}

void RegisterSupportedTypes(CControllerFactory& factory)
{
    RegisterAll(factory, std::make_index_sequence<std::size(kTypes)>());
}
