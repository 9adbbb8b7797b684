// The database side's controller registry and the protocol library describe each model alike.
#include "controller/ControllerFactory.h"
#include "protocol/CtrlTypeRegistry.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

TEST(ModelTables, TheControllerRegistryAgreesWithTheProtocolLibrary)
{
    const auto& models = pellogen::CtrlTypeRegistry::Instance().Models();
    // Pins the number of models, since an empty or shortened list would pass the loop below with
    // nothing compared.
    ASSERT_EQ(models.size(), 15u);
    for (const pellogen::ModelSpec& m : models) {
        // Zeroed for each model, so no value from the model before can satisfy a comparison.
        _tagCtrlTypeInfo info{};
        // A model unknown to the registry ends the test here, while differing fields are reported
        // and the loop goes on.
        ASSERT_EQ(GetControllerTypeInfo(quint32(m.type), info, 0), 1) << m.name;
        EXPECT_EQ(QString::fromUtf16(info.name), QString::fromLatin1(m.name));
        EXPECT_EQ(info.doorCount, quint32(m.readers)) << m.name;
        EXPECT_EQ(info.twoReadersPerDoor, quint32(m.twoReadersPerDoor)) << m.name;
        EXPECT_EQ(info.oneReaderDoorCount, quint32(m.doorsOneReader)) << m.name;
        EXPECT_EQ(info.alarmInputs, quint32(m.alarmInputs)) << m.name;
        EXPECT_EQ(info.relays, quint32(m.relays)) << m.name;
        EXPECT_EQ(info.extInputs, quint32(m.extendedInputs)) << m.name;
        EXPECT_EQ(info.extOutputs, quint32(m.extendedOutputs)) << m.name;
        const bool serial = m.linkKind == PELLOGEN_LINK_SERIAL;
        // Only the serial flag is compared; other link kinds may be set as well.
        EXPECT_EQ((info.linkKinds & kLinkSerialBus) != 0, serial) << m.name;
        EXPECT_EQ(info.maxBusAddress, serial ? 127u : 0u) << m.name;
    }
}

}  // namespace
