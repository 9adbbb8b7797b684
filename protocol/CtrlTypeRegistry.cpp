/*
 * Builds, once per process, the tables that turn a type code or a model byte into a model's facts
 * and its creator. The constructor joins each kModelTable row with the creator of the same type,
 * and lookups afterwards only read. Detection and opening go through these tables to describe a
 * type and to make its object.
 */
#include "protocol/CtrlTypeRegistry.h"

#include "protocol/ErrorCodes.h"
#include "protocol/ModelTable.h"
#include "protocol/TamritModels.h"

#include <iterator>
#include <new>

namespace pellogen {
namespace {

// Gives every model class a plain function of one signature, so it fits ControllerCreator. A
// failed allocation yields null instead of an exception, which Create relies on.
template <class Model>
CController* Make()
{
    return new (std::nothrow) Model;
}

struct Creator {
    int type;
    ControllerCreator create;
};

const Creator kCreators[] = {
    {kTypeVN610, Make<CTamritVN610>},   {kTypeVB610, Make<CTamritVB610>},   {kTypeVN630, Make<CTamritVN630>},
    {kTypeVN620, Make<CTamritVN620>},   {kTypeVN620K, Make<CTamritVN620K>}, {kTypeVX630, Make<CTamritVX630>},
    {kTypeVN620P, Make<CTamritVN620P>}, {kTypeVN640P, Make<CTamritVN640P>}, {kTypeVR620, Make<CTamritVR620>},
    {kTypeVR640, Make<CTamritVR640>},   {kTypeVR650, Make<CTamritVR650>},   {kTypeQN610, Make<CTamritQN610>},
    {kTypeQN630, Make<CTamritQN630>},   {kTypeQB610, Make<CTamritQB610>},   {kTypeQB630, Make<CTamritQB630>},
};
// Compares only the number of rows. A type present in one table but not the other still compiles;
// CreatorOf then returns null.
static_assert(std::size(kCreators) == std::size(kModelTable));

ControllerCreator CreatorOf(int type)
{
    for (const Creator& c : kCreators)
        if (c.type == type)
            return c.create;
    return nullptr;
}

}  // namespace

void FillTypeInfo(const ModelSpec& spec, tagCtrlTypeInfo* info, int nameOnly)
{
    info->type = spec.type;
    int i = 0;
    // Leaves room for the terminator: at most PELLOGEN_TYPE_NAME_SIZE - 1 characters are copied
    // and longer names are cut.
    for (; spec.name[i] && i < PELLOGEN_TYPE_NAME_SIZE - 1; ++i)
        info->name[i] = static_cast<char16_t>(spec.name[i]);
    info->name[i] = 0;
    if (nameOnly)
        return;
    // Only family 'M' gets these three set to -1; for other families they keep the caller's
    // values.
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
    for (const ModelFacts& f : kModelTable) {
        const ModelSpec m{f.type, f.name, f.family, f.modelByte, CreatorOf(f.type), f.capacity, f.linkKind,
                          f.readers, f.twoReadersPerDoor, f.doorsOneReader, f.alarmInputs, f.relays,
                          f.extendedInputs, f.extendedOutputs};
        // The size before push_back is the index of the row about to be added, 0 for the first. An
        // index stays right when the vector grows, where a pointer would not.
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
    // The pointer stays valid for callers, since models_ no longer changes once the constructor
    // has finished.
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
