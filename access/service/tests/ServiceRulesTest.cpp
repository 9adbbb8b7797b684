// Rules of the data services that need no database: paging, update levels, the rows of a new
// controller, hex templates, host addresses and progress reports.
#include "access/service/ControllerRules.h"
#include "access/service/HostAddress.h"
#include "access/service/PagedList.h"
#include "access/service/ServiceTypes.h"
#include "controller/ControllerFactory.h"

#include <QSysInfo>
#include <gtest/gtest.h>

namespace {

// The rows fix these rules: the page count rounds up (25 rows by 10 give 3), page 0 becomes the
// first, and a negative page or one past the end becomes the last. A page size of zero or less
// puts all the rows on one page, and with no rows both results are 0.
TEST(PageOf, ClampsTheAskedPage)
{
    struct Case {
        int total, pageSize, asked;
        int pages, page;
    };
    const Case cases[] = {
        {0, 10, 1, 0, 0},   {0, 0, 0, 0, 0},    {25, 10, 0, 3, 1},  {25, 10, 2, 3, 2},   {25, 10, -1, 3, 3},
        {25, 10, 9, 3, 3},  {25, 0, 2, 1, 1},   {25, -5, 0, 1, 1},  {30, 10, 3, 3, 3},   {1, 10, 1, 1, 1},
    };
    for (const Case& c : cases) {
        const QueryPage span = PageOf(c.total, c.pageSize, c.asked);
        EXPECT_EQ(span.pages, c.pages) << c.total << "/" << c.pageSize << " page " << c.asked;
        EXPECT_EQ(span.page, c.page) << c.total << "/" << c.pageSize << " page " << c.asked;
    }
}

// A mask of several bits gets the highest level among them: CommAddress | Parameters gives 2
// although Parameters alone gives 1. AlarmCtrl is the one bit here on which the flavours differ.
TEST(CtrlUpdateLevel, NeverAsksMoreThanTheChangeNeeds)
{
    using namespace CtrlChange;
    struct Case {
        quint32 mask;
        int access, attendance;
    };
    const Case cases[] = {
        {0, 0, 0},
        {Name, 0, 0},
        {AlarmCtrl, 0, 1},
        {Name | AlarmCtrl, 0, 1},
        {Parameters, 1, 1},
        {AtReader | Name, 1, 1},
        {FingerprintUse, 1, 1},
        {CommMode, 2, 2},
        {CommAddress | Parameters, 2, 2},
        {CommString, 2, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CtrlUpdateLevel(c.mask, ServiceFlavour::Access), c.access) << std::hex << c.mask;
        EXPECT_EQ(CtrlUpdateLevel(c.mask, ServiceFlavour::Attendance), c.attendance) << std::hex << c.mask;
    }
}

TEST(PlanControllerRows, ReadersPerDoorAndLinksFollowTheDoorCount)
{
    _tagCtrlTypeInfo qb610{};
    // The plans below rest on these values: two doors is the one-reader case only because
    // oneReaderDoorCount is 2.
    ASSERT_EQ(GetControllerTypeInfo(0x10022, qb610, 0), 1);
    ASSERT_EQ(qb610.doorCount, 2u);
    ASSERT_EQ(qb610.oneReaderDoorCount, 2u);

    const ControllerRowsPlan full = PlanControllerRows(qb610, 2);
    EXPECT_EQ(full.readersPerDoor, 1) << "the one-reader door count";
    // Copied into vectors because EXPECT_EQ on plain arrays would compare their addresses, not the
    // eight values.
    EXPECT_EQ(std::vector<quint8>(full.outIn, full.outIn + 8), std::vector<quint8>(qb610.outInFull, qb610.outInFull + 8));
    EXPECT_EQ(full.lockRelay, (std::vector<quint8>{qb610.lockRelay[0], qb610.lockRelay[1]}));
    EXPECT_EQ(full.authMode, qb610.authMode);

    const ControllerRowsPlan one = PlanControllerRows(qb610, 1);
    EXPECT_EQ(one.readersPerDoor, 2);
    EXPECT_EQ(std::vector<quint8>(one.outIn, one.outIn + 8), std::vector<quint8>(qb610.outInOther, qb610.outInOther + 8));
    EXPECT_EQ(one.lockRelay.size(), 1u);
}

// The text must hold exactly two digits per byte, so 0A with a count of 2 fails before a byte is
// written; an empty text is the exception and gives 0. A bad character is found only on the way,
// which is why 0A1G fails with its first byte already stored.
TEST(HexStringToBytes, DecodesPairsAndRefusesADamagedText)
{
    struct Case {
        const char* text;
        int count;
        int result;
        std::vector<uint8_t> bytes; // written; the rest of the buffer stays untouched
    };
    const Case cases[] = {
        {"", 3, 0, {}},
        {"0A1", 1, -1, {}},
        {"0A", 2, -1, {}},
        {"0AFF10", 3, 3, {0x0A, 0xFF, 0x10}},
        {"9C", 1, 1, {0x9C}},
        {"0a1B", 2, 2, {10, 27}},
        {"0AFF10", 2, -1, {}},       // longer than twice the count
        {"0G1B", 2, -1, {}},
        {"zz", 1, -1, {}},
        {"0A1G", 2, -1, {0x0A}},     // the bytes before the bad character stay
        {"0A 1", 2, -1, {0x0A}},
    };
    for (const Case& c : cases) {
        // The buffer is one byte longer than the largest count used, and 0xEE is in no expected
        // result, so a stray write shows up.
        std::vector<uint8_t> out(4, 0xEE);
        EXPECT_EQ(HexStringToBytes(QString::fromLatin1(c.text), c.count, out.data()), c.result) << c.text;
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(out[i], c.bytes[i]) << c.text << " byte " << i;
        for (size_t i = c.bytes.size(); i < out.size(); ++i)
            EXPECT_EQ(out[i], 0xEE) << c.text << ": byte " << i << " written beyond the count";
    }
}

TEST(ResolveHostIP, DottedNamesTheLocalHostForAnEmptyTextAndFailures)
{
    // The first number lands in the highest byte: 192, 168, 7 and 20 are C0, A8, 07 and 14.
    EXPECT_EQ(ResolveHostIP(QStringLiteral("192.168.7.20")), 0xC0A80714u);
    EXPECT_EQ(ResolveHostIP(QStringLiteral("localhost")), 0x7F000001u);
    EXPECT_EQ(ResolveHostIP(QStringLiteral("no such host.invalid")), kUnresolvedHost);
    const uint32_t local = ResolveHostIP(QSysInfo::machineHostName());
    // This has to end the test: with an unresolved name both sides of the next comparison could be
    // kUnresolvedHost, and it would pass without proving anything.
    ASSERT_NE(local, kUnresolvedHost) << "this machine's name resolves";
    EXPECT_EQ(ResolveHostIP(QString()), local) << "an empty text is the local host's name";
}

// An error code put into a progress text must come back with its sign.
TEST(ProgressCallback, FailureCodesCarryTheErrorNotText)
{
    EXPECT_EQ(ProgressErrorCode(ProgressErrorText(-3006)), -3006);
    EXPECT_EQ(ProgressErrorCode(ProgressErrorText(-600 - 2)), -602);
    EXPECT_TRUE(IsProgressFailure(ProgressCtrlFailed));
    EXPECT_TRUE(IsProgressFailure(ProgressFaceTerminalFailed));
    EXPECT_FALSE(IsProgressFailure(ProgressFaceTerminalFull));
}

} // namespace
