/*
 * Runs GetLocalIP against a prepared address list, against a source that fails, and against the
 * machine's own list.
 */
#include "FakeAddressSource.h"

#include <gtest/gtest.h>

TEST(LocalInterfaces, ListsFixedAddressesOnlyAndAppends)
{
    FakeAddressSource source;
    source.Add("eth0", "192.168.1.10");
    source.Add("eth0", "10.0.0.5");
    source.Add("wlan0", "172.16.4.20", true); // leased
    source.Add("eth1", "0.0.0.0");

    QList<tagNetInterface> list;
    list.append({QStringLiteral("kept"), QStringLiteral("1.2.3.4"), 0x04030201});
    ASSERT_EQ(GetLocalIP(list), 0);
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].description, QStringLiteral("kept"));
    EXPECT_EQ(list[1].description, QStringLiteral("eth0"));
    EXPECT_EQ(list[1].addressText, QStringLiteral("192.168.1.10"));
    EXPECT_EQ(list[1].address, 0x0A01A8C0u); // first octet in the lowest byte
    EXPECT_EQ(list[2].description, QStringLiteral("eth0"));
    EXPECT_EQ(list[2].addressText, QStringLiteral("10.0.0.5"));
}

TEST(LocalInterfaces, ListFailuresAreReported)
{
    for (int error : {kLocalIpOutOfMemory, kLocalIpListFailed}) {
        // Built anew in each pass, so the registration ends before the next error code is tried.
        FakeAddressSource source;
        source.result = error;
        QList<tagNetInterface> list;
        EXPECT_EQ(GetLocalIP(list), error);
        EXPECT_TRUE(list.isEmpty());
    }
}

TEST(LocalInterfaces, SystemListGivesDottedNonLoopbackAddresses)
{
    QList<tagNetInterface> list;
    ASSERT_EQ(GetLocalIP(list), 0);
    // An empty list passes too, so the test does not depend on the machine's network setup.
    for (const tagNetInterface& entry : list) {
        EXPECT_FALSE(entry.addressText.startsWith(QStringLiteral("127."))) << entry.description.toStdString();
        EXPECT_EQ(FakeAddressSource::Address(entry.addressText.toLatin1().constData()), entry.address);
    }
}
