#include "protocol/CtrlTypeRegistry.h"

#include "protocol/ErrorCodes.h"
#include "protocol/TamritModels.h"

#include <new>

namespace pellogen {
namespace {

template <class Model>
CController* Make()
{
    return new (std::nothrow) Model;
}

constexpr int kSerial = PELLOGEN_LINK_SERIAL;
constexpr int kTcp = PELLOGEN_LINK_TCP;

// In the order of registration: the D models, then the M models.
const ModelSpec kModels[] = {
    // type, name, family, byte, creator, capacity, link, readers, two/door, doors, alarms, relays, ext in, ext out
    {kTypeVN610, "VN-610", 'D', 140, Make<CTamritVN610>, 7000, kTcp, 2, 1, 2, 2, 3, 4, 4},
    {kTypeVB610, "VB-610", 'D', 144, Make<CTamritVB610>, 7000, kSerial, 2, 1, 2, 2, 3, 4, 4},
    {kTypeVN630, "VN-630", 'D', 141, Make<CTamritVN630>, 7000, kTcp, 4, 1, 4, 4, 5, 4, 4},
    {kTypeVN620, "VN-620", 'D', 143, Make<CTamritVN620>, 7000, kTcp, 1, 0, 2, 1, 2, 0, 0},
    {kTypeVN620K, "VN-620K", 'D', 142, Make<CTamritVN620K>, 7000, kTcp, 1, 0, 2, 1, 2, 0, 0},
    {kTypeVX630, "VX-630", 'D', 145, Make<CTamritVX630>, 7000, kTcp, 4, 1, 4, 4, 5, 0, 4},
    {kTypeVN620P, "VN-620P", 'D', 146, Make<CTamritVN620P>, 7000, kTcp, 4, 1, 4, 4, 5, 0, 4},
    {kTypeVN640P, "VN-640P", 'D', 147, Make<CTamritVN640P>, 7000, kTcp, 4, 1, 4, 4, 5, 0, 4},
    {kTypeVR620, "VR-620", 'D', 148, Make<CTamritVR620>, 7000, kTcp, 4, 1, 4, 4, 5, 0, 4},
    {kTypeVR640, "VR-640", 'D', 149, Make<CTamritVR640>, 7000, kTcp, 4, 1, 4, 4, 5, 0, 4},
    {kTypeVR650, "VR-650", 'D', 150, Make<CTamritVR650>, 7000, kTcp, 4, 1, 4, 4, 5, 0, 4},
    {kTypeQN610, "QN-610", 'M', 131, Make<CTamritQN610>, 7000, kTcp, 2, 1, 2, 4, 6, 0, 4},
    {kTypeQN630, "QN-630", 'M', 134, Make<CTamritQN630>, 10000, kTcp, 4, 1, 4, 4, 8, 0, 4},
    {kTypeQB610, "QB-610", 'M', 3, Make<CTamritQB610>, 7000, kSerial, 2, 1, 2, 4, 6, 0, 4},
    {kTypeQB630, "QB-630", 'M', 6, Make<CTamritQB630>, 10000, kSerial, 4, 1, 4, 4, 8, 0, 4},
};

}  // namespace

void FillTypeInfo(const ModelSpec& spec, tagCtrlTypeInfo* info, int nameOnly)
{
    info->type = spec.type;
    int i = 0;
    for (; spec.name[i] && i < PELLOGEN_TYPE_NAME_SIZE - 1; ++i)
        info->name[i] = static_cast<char16_t>(spec.name[i]);
    info->name[i] = 0;
    if (nameOnly)
        return;
    if (spec.family == 'M') {
        info->versionA = -1;
        info->versionB = -1;
        info->reportedCapacity = -1;
    }
    info->capacity = spec.capacity;
    info->linkKind = spec.linkKind;
    info->readers = spec.readers;
    info->twoReadersPerDoor = spec.twoReadersPerDoor;
    info->reportedValue = -1;
    info->doorsOneReader = spec.doorsOneReader;
    info->alarmInputs = spec.alarmInputs;
    info->relays = spec.relays;
    info->extendedInputs = spec.extendedInputs;
    info->extendedOutputs = spec.extendedOutputs;
}

CtrlTypeRegistry::CtrlTypeRegistry()
{
    probes_.push_back(Make<CTamritController>);
    for (const ModelSpec& m : kModels) {
        byType_[m.type] = models_.size();
        byModelByte_[m.modelByte] = m.type;
        models_.push_back(m);
    }
}

const CtrlTypeRegistry& CtrlTypeRegistry::Instance()
{
    static const CtrlTypeRegistry registry;
    return registry;
}

const ModelSpec* CtrlTypeRegistry::Find(int type) const
{
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : &models_[it->second];
}

int CtrlTypeRegistry::TypeInfo(int type, tagCtrlTypeInfo* info, int nameOnly) const
{
    const ModelSpec* spec = Find(type);
    if (!spec)
        return kErrUnknownType;
    FillTypeInfo(*spec, info, nameOnly);
    return kOk;
}

int CtrlTypeRegistry::Create(int type, CController** out) const
{
    const ModelSpec* spec = Find(type);
    CController* object = spec ? spec->create() : nullptr;
    if (!object)
        return kErrOutOfMemory;
    *out = object;
    return kOk;
}

int CtrlTypeRegistry::TypeOfModelByte(int modelByte) const
{
    auto it = byModelByte_.find(modelByte);
    return it == byModelByte_.end() ? -1 : it->second;
}

}  // namespace pellogen
