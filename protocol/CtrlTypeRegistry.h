#pragma once

// The process-wide registry of controller models: type code -> creator and type-info filler,
// model byte (identify reply) -> type code, and the probes that detection sends out.

#include "protocol/Controller.h"

#include <map>
#include <vector>

namespace pellogen {

using ControllerCreator = CController* (*)();

// One model's row: what its filler writes.
struct ModelSpec {
    int type;
    const char* name;
    char family;          // 'M' or 'D'
    int modelByte;
    ControllerCreator create;
    int capacity;
    int linkKind;
    int readers;
    int twoReadersPerDoor;
    int doorsOneReader;
    int alarmInputs;
    int relays;
    int extendedInputs;
    int extendedOutputs;
};

class CtrlTypeRegistry {
public:
    static const CtrlTypeRegistry& Instance();

    // Fills the name and, unless nameOnly, the capacities; 0, or -302 for an unknown type.
    int TypeInfo(int type, tagCtrlTypeInfo* info, int nameOnly) const;
    // A new model object (the caller owns it); -3 for an unknown type or when creation fails.
    int Create(int type, CController** out) const;
    // The type code of a model byte, or -1.
    int TypeOfModelByte(int modelByte) const;
    const ModelSpec* Find(int type) const;
    // The registered models in registration order.
    const std::vector<ModelSpec>& Models() const { return models_; }
    const std::vector<ControllerCreator>& Probes() const { return probes_; }

private:
    CtrlTypeRegistry();
    std::vector<ModelSpec> models_;
    std::map<int, size_t> byType_;
    std::map<int, int> byModelByte_;
    std::vector<ControllerCreator> probes_;
};

// Writes a model's description into a caller's record (the filler of every model).
void FillTypeInfo(const ModelSpec& spec, tagCtrlTypeInfo* info, int nameOnly);

}  // namespace pellogen
