/*
 * Holds the table of supported controller types and turns its rows into the fill functions of the
 * registry. RegisterSupportedTypes creates one FillType function per row and registers it under
 * the row's code. When called, that function writes the type and name, then, unless only the name
 * is wanted, the counts from the protocol model table and the relay and output bytes from the
 * row's layout. FindCtrlType reads the same table directly, without going through the registry.
 */
#include "controller/ControllerTypes.h"

#include "controller/ControllerFactory.h"
#include "core/TextConvert.h"
#include "protocol/ModelTable.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr int kKeep = -1; // a lock relay byte the filler leaves as the caller had it
constexpr quint32 kAuthModeCard = 66;
constexpr quint32 kAuthModeFingerprint = 70;
constexpr int kTypeNameChars = kCtrlTypeNameSize - 1;
constexpr int kSerialLink = 1;          // the model table's link kind of a bus model
constexpr quint32 kMaxBusAddress = 127;

// Device family bits.
constexpr quint32 kFamilyVn6x0 = 1;
// Family values must remain distinct single bits, because SetDevPresent combines them with OR.
constexpr quint32 kFamilyVn620 = 2;
constexpr quint32 kFamilyLift = 4;
constexpr quint32 kFamilyVb610 = 8;
constexpr quint32 kFamilyQ = 16;
constexpr quint32 kFamilyVs = 32;
constexpr quint32 kFamilyVt = 64;

// What the database layout of a family holds beyond the model's counts.
struct CtrlLayout
{
    // Held as int rather than as a byte so that kKeep, -1, differs from every real relay value.
    int lockRelay[4];
    quint8 outInFull[8];
    quint8 outInOther[8];
};

// The counts of the types the protocol library does not know; every other type takes its counts
// from the one model table (protocol/ModelTable.h).
constexpr pellogen::ModelFacts kRegistryOnlyFacts = {"", 0, 'D', 0, 2, 0, 1, 0, 2, 1, 2, 0, 0};

constexpr CtrlLayout kQ610 = {{0, 2, 4, 6},
                              {0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x00, 0x00},
                              {0x00, 0x10, 0x01, 0x02, 0x04, 0x08, 0x00, 0x00}};
constexpr CtrlLayout kQ630 = {{0, 2, 4, 6},
                              {0x00, 0x10, 0x00, 0x20, 0x00, 0x40, 0x00, 0x80},
                              {0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x04, 0x08}};
// The last two lock relay entries are kKeep, so FillLayout writes the first two only.
constexpr CtrlLayout kRegistryOnly = {{0, 2, kKeep, kKeep},
                                      {0x00, 0x10, 0x00, 0x20, 0x01, 0x02, 0x00, 0x00},
                                      {0x00, 0x10, 0x01, 0x02, 0x04, 0x08, 0x00, 0x00}};
constexpr CtrlLayout kVb610 = {{0, 1, kKeep, kKeep},
                               {0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00},
                               {0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00}};
constexpr CtrlLayout kVn610 = {{0, 1, kKeep, kKeep},
                               {0x00, 0x00, 0x30, 0x00, 0x00, 0x00, 0x00, 0x00},
                               {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00}};
constexpr CtrlLayout kVn630 = {{0, 1, 2, 3},
                               {0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00},
                               {0x00, 0x00, 0x00, 0x00, 0xF0, 0x00, 0x00, 0x00}};
constexpr CtrlLayout kVn620 = {{0, kKeep, kKeep, kKeep},
                               {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
                               {0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}};

// One row of kTypes. Several rows may share a layout, while the code in the entry has to be
// unique: with a duplicate, FindDefinition would return the first row but the registry would keep
// the last.
struct TypeDefinition
{
    // FindCtrlType hands out a pointer to this member; it stays valid because the table is static.
    CtrlTypeEntry entry;
    const CtrlLayout* layout;
    bool fingerprint; // fingerprint readers: AuthMode 70
};

// Registration order; the registry itself is ordered by code.
constexpr TypeDefinition kTypes[] = {
    {{0x10022, kFamilyQ}, &kQ610, false},
    {{0x10044, kFamilyQ}, &kQ630, false},
    {{0x10122, kFamilyQ}, &kQ610, false},
    {{0x10144, kFamilyQ}, &kQ630, false},
    {{0x10212, kFamilyVs}, &kRegistryOnly, false},
    {{0x10213, kFamilyVs}, &kRegistryOnly, false},
    {{0x10312, kFamilyVt}, &kRegistryOnly, false},
    {{0x10313, kFamilyVt}, &kRegistryOnly, false},
    {{0x10216, kFamilyLift}, &kVn630, false},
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
    // info->type must be set before this call, since the name is looked up from it.
    const QString name = LeftWhole(GetCtrlTypeName(info->type), kTypeNameChars);
    // The whole field is cleared first, so a short name leaves no remains of a longer one in a
    // reused record, and the copy, limited to one less than the field size, is followed by a zero.
    std::fill(std::begin(info->name), std::end(info->name), u'\0');
    std::copy_n(name.utf16(), std::min<qsizetype>(name.size(), kTypeNameChars), info->name);
}

void FillLayout(const CtrlLayout& layout, _tagCtrlTypeInfo* info)
{
    // A type missing from the model table is still filled, using the shared registry-only counts.
    const pellogen::ModelFacts* known = pellogen::FindModelFacts(int(info->type));
    const pellogen::ModelFacts& facts = known ? *known : kRegistryOnlyFacts;
    const bool serial = facts.linkKind == kSerialLink;
    // A bus model can also be reached over TCP/IP, so it reports two link kinds and a highest bus
    // address of 127. The others report one kind and address 0.
    info->linkKinds = serial ? kLinkSerialBus | kLinkTcpIp : kLinkTcpIp;
    info->linkKindCount = serial ? 2 : 1;
    info->maxBusAddress = serial ? kMaxBusAddress : 0;
    // This receives the number of readers. GetControllerDefault derives the doors from it together
    // with twoReadersPerDoor.
    info->doorCount = quint32(facts.readers);
    info->twoReadersPerDoor = quint32(facts.twoReadersPerDoor);
    info->oneReaderDoorCount = quint32(facts.doorsOneReader);
    info->alarmInputs = quint32(facts.alarmInputs);
    info->relays = quint32(facts.relays);
    info->extOutputs = quint32(facts.extendedOutputs);
    info->extInputs = quint32(facts.extendedInputs);
    // Entries marked kKeep are skipped. For kVn620 only the first byte is set, to 0, and the other
    // three keep what the caller passed in, so a caller that wants defined values clears the
    // record first.
    for (int door = 0; door < 4; ++door) {
        if (layout.lockRelay[door] != kKeep)
            info->lockRelay[door] = quint8(layout.lockRelay[door]);
    }
    // The lengths come from the destination fields, so the arrays in CtrlLayout must be at least
    // as long.
    std::memcpy(info->outInFull, layout.outInFull, sizeof info->outInFull);
    std::memcpy(info->outInOther, layout.outInOther, sizeof info->outInOther);
    // FillType replaces this for fingerprint models, which is why its own assignment comes after
    // this function.
    info->authMode = kAuthModeCard;
}

// Each type registers its own fill function.
template <size_t Index>
void FillType(_tagCtrlTypeInfo* info, int nameOnly)
{
    // CtrlTypeFillFunc is a plain function pointer and cannot carry a row number, so the row is
    // fixed at compile time through the template argument.
    const TypeDefinition& definition = kTypes[Index];
    // Set before CopyName, which reads it.
    info->type = definition.entry.type;
    CopyName(info);
    if (!nameOnly)
        FillLayout(*definition.layout, info);
    // The fingerprint models set their AuthMode even when only the name was asked for.
    if (definition.fingerprint)
        info->authMode = kAuthModeFingerprint;
}

// The fold over the comma operator registers the rows from left to right, in table order.
template <size_t... Index>
void RegisterAll(CControllerFactory& factory, std::index_sequence<Index...>)
{
    (factory.RegNewType(kTypes[Index].entry.type, FillType<Index>), ...);
}

} // namespace

// Returns null for a code that is not in the table; the entry remains owned by the table.
const CtrlTypeEntry* FindCtrlType(quint32 type)
{
    const TypeDefinition* definition = FindDefinition(type);
    return definition ? &definition->entry : nullptr;
}

void RegisterSupportedTypes(CControllerFactory& factory)
{
    // The index range follows the table size, so a new row is registered without a change here.
    RegisterAll(factory, std::make_index_sequence<std::size(kTypes)>());
}
