#include "core/tests/DataBaseTestSupport.h"
#include "shell/antipassback/AntiPassbackService.h"
#include "shell/antipassback/AntiPassbackWire.h"
#include "shell/antipassback/ReplyCache.h"
#include "tests/support/HangLimit.h"

#include <QMutex>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct RequestSpec {
    uint32_t key = 0x11223344;
    uint8_t cardHigh = 0;
    uint32_t cardLow = 0;
    uint8_t direction = 0;
    uint8_t group = 3;
    uint32_t tag = 0x0A0B0C0D;
    std::size_t size = 19;
};

// Built at its full 19 bytes at least, then cut to the asked size.
Bytes MakeRequest(const RequestSpec& r)
{
    Bytes b(std::max<std::size_t>(r.size, 19), 0);
    b[0] = 0xEA;
    b[1] = 0x21;
    b[2] = 0x43;
    for (int i = 0; i < 4; ++i) {
        b[3 + i] = uint8_t(r.key >> (8 * i));
        b[15 + i] = uint8_t(r.tag >> (8 * i));
    }
    b[7] = r.cardHigh;
    for (int i = 0; i < 4; ++i)
        b[8 + i] = uint8_t(r.cardLow >> (24 - 8 * i));
    b[12] = r.direction;
    b[13] = r.group;
    b[14] = AntiPassbackWire::Sum8(std::span<const uint8_t>(b).subspan(1, 13));
    b.resize(r.size);
    return b;
}

TEST(AntiPassbackWire, AcceptsOnlyMarkedSummedRequestsOfNineteenToTwentySixBytes)
{
    struct Case {
        const char* name;
        std::size_t size;
        int breakByte; // -1: none
        bool accepted;
    };
    const Case cases[] = {
        {"shortest", 19, -1, true},  {"longest", 26, -1, true},      {"too short", 18, -1, false},
        {"too long", 27, -1, false}, {"wrong mark", 19, 0, false},   {"checksum off by one", 19, 14, false},
        {"summed byte changed", 19, 2, false}, {"byte past 18 changed", 26, 20, true},
    };
    for (const Case& c : cases) {
        Bytes b = MakeRequest({.size = c.size});
        if (c.breakByte >= 0)
            b[std::size_t(c.breakByte)] = uint8_t(b[std::size_t(c.breakByte)] + 1);
        AntiPassbackWire::Request request;
        EXPECT_EQ(AntiPassbackWire::ParseRequest(b, request), c.accepted) << c.name;
    }
}

TEST(AntiPassbackWire, ReadsTheFieldsAndAnswersInTheSameFrame)
{
    const Bytes b = MakeRequest({.key = 0x04030201, .cardHigh = 0x12, .cardLow = 0xF0000001, .direction = 0xFF,
                                 .group = 7, .tag = 0x998877AA});
    AntiPassbackWire::Request r;
    ASSERT_TRUE(AntiPassbackWire::ParseRequest(b, r));
    EXPECT_EQ(r.requesterKey, 0x04030201u);
    EXPECT_EQ(r.cardHigh, 0x12);
    EXPECT_EQ(r.cardLow, int32_t(0xF0000001)); // kept signed, as table Card stores it
    EXPECT_EQ(r.direction, 1);                  // only bit 0 counts
    EXPECT_EQ(r.groupId, 7);
    EXPECT_EQ(r.tagBits, 0x99887700u);          // the tag's lowest byte does not identify a request

    in_addr sender{};
    inet_pton(AF_INET, "10.1.2.3", &sender);
    const AntiPassbackWire::Reply reply = AntiPassbackWire::MakeReply(b, sender.s_addr, true);
    const AntiPassbackWire::Reply expected{0xEA, 0x21, 0x43, 10, 1, 2, 3, 0x12, 0xF0, 0x00, 0x00, 0x01, 0xFF, 7, 1,
                                           uint8_t(0x21 + 0x43 + 10 + 1 + 2 + 3 + 0x12 + 0xF0 + 0x01 + 0xFF + 7 + 1)};
    EXPECT_EQ(reply, expected);
    EXPECT_EQ(AntiPassbackWire::MakeReply(b, sender.s_addr, false)[14], 0);
}

TEST(ReplyCache, AnswersARepeatOnlyForTheSameTagBits)
{
    ReplyCache cache;
    cache.NoteDatagram(0);
    cache.Store(5, 0x12345600, 1);
    EXPECT_EQ(cache.Find(5, 0x12345600), std::optional<uint8_t>(1));
    EXPECT_EQ(cache.Find(5, 0x12345700), std::nullopt);
    EXPECT_EQ(cache.Find(6, 0x12345600), std::nullopt);
    cache.Store(5, 0x12345700, 0);
    EXPECT_EQ(cache.Find(5, 0x12345700), std::optional<uint8_t>(0));
    EXPECT_EQ(cache.Size(), 1u);
}

TEST(ReplyCache, ForgetsEverythingAfterAPauseOfMoreThanThreeMinutes)
{
    ReplyCache cache;
    cache.NoteDatagram(1000);
    cache.Store(1, 0x100, 1);
    cache.NoteDatagram(1000 + ReplyCache::kForgetAfterMs); // exactly the limit: kept
    EXPECT_TRUE(cache.Find(1, 0x100).has_value());
    cache.NoteDatagram(1001 + 2 * ReplyCache::kForgetAfterMs);
    EXPECT_FALSE(cache.Find(1, 0x100).has_value());
}

TEST(ReplyCache, StaysBoundedUnderAFloodOfDistinctRequestersAndKeepsTheRecentOnes)
{
    ReplyCache cache(64);
    cache.NoteDatagram(0);
    cache.Store(0, 0x100, 1);
    for (uint32_t key = 1; key <= 10000; ++key) {
        cache.Store(key, 0x200, 0);
        if (key % 16 == 0) {
            ASSERT_TRUE(cache.Find(0, 0x100).has_value()) << key; // a requester still asking stays
        }
    }
    EXPECT_EQ(cache.Size(), 64u);
    EXPECT_TRUE(cache.Find(10000, 0x200).has_value());
    EXPECT_FALSE(cache.Find(1, 0x200).has_value());
}

// Warnings of the service thread, collected for the test that checks a failed write is logged.
QMutex g_warningsLock;
QStringList g_warnings;
void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg) {
        QMutexLocker lock(&g_warningsLock);
        g_warnings << text;
    }
}

// A client socket on a loopback address of its own.
class Client {
public:
    explicit Client(const char* address)
    {
        m_socket = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        inet_pton(AF_INET, address, &local.sin_addr);
        m_bound = ::bind(m_socket, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    }
    ~Client() { ::close(m_socket); }
    bool Bound() const { return m_bound; }
    void Send(const Bytes& datagram, quint16 port, const char* to = "127.0.0.1") const
    {
        sockaddr_in target{};
        target.sin_family = AF_INET;
        target.sin_port = htons(port);
        inet_pton(AF_INET, to, &target.sin_addr);
        ::sendto(m_socket, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
    }
    // The next reply, or nothing within the wait.
    std::optional<Bytes> Receive(int waitMs = korvtest::kHangMs) const
    {
        pollfd ready{m_socket, POLLIN, 0};
        if (::poll(&ready, 1, waitMs) <= 0)
            return std::nullopt;
        Bytes reply(64);
        const ssize_t n = ::recv(m_socket, reply.data(), reply.size(), MSG_DONTWAIT);
        if (n < 0)
            return std::nullopt;
        reply.resize(std::size_t(n));
        return reply;
    }

private:
    int m_socket = -1;
    bool m_bound = false;
};

// A database with one network controller at 127.0.0.1, employees 1 and 2 with cards, groups 3 and
// 4, and the service bound to 127.0.0.1 on a free port.
class AntiPassbackServiceTest : public TempProgramFolder {
protected:
    void SetUp() override
    {
        TempProgramFolder::SetUp();
        CDataBase db;
        ASSERT_GE(OpenSystem(db), 0);
        const QStringList setup{
            "INSERT INTO Controller (CtrlID, CtrlName, CommMode, CommString) VALUES (1, 'Gate', 1, ' 127.0.0.1 ')",
            "INSERT INTO Controller (CtrlID, CtrlName, CommMode, CommString) VALUES (2, 'Bus', 0, '127.0.0.3')",
            "INSERT INTO Employee (EmployeeID, EmployeeName) VALUES (1, 'Ada'), (2, 'Bo')",
            "INSERT INTO Card (CardLow, CardHigh, EmployeeID) VALUES (-268435455, 18, 1), (77, 0, 2), (78, 0, NULL)",
            "INSERT INTO APGroup (APGroupID, APGroupName) VALUES (3, 'Hall'), (4, 'Lab')",
        };
        for (const QString& sql : setup)
            ASSERT_GE(db.Excute(sql), 0) << sql.toStdString();
        db.Close();
        StartService("127.0.0.1");
    }
    // A service on a free port of the address (nullptr: address 0), once its socket is bound; a
    // socket it opens again takes the same port. With a clock, the service reads the test's time.
    void StartService(const char* serviceAddress, AntiPassbackService::Clock clock = {})
    {
        m_service.reset();
        m_port = 0;
        m_service = std::make_unique<AntiPassbackService>(
            [this, serviceAddress](quint32& address, quint16& port) {
                in_addr a{};
                if (serviceAddress)
                    inet_pton(AF_INET, serviceAddress, &a);
                address = a.s_addr;
                port = m_port.load();
            },
            std::move(clock));
        m_service->Start();
        ASSERT_TRUE(korvtest::PollUntil([this] { return m_service->BoundPort() != 0; })) << "the service's socket";
        m_port = m_service->BoundPort();
    }
    // Sends a datagram and waits until the service has taken it from its socket.
    void SendAndWaitTaken(const Bytes& datagram)
    {
        const quint64 before = m_service->DatagramsTaken();
        m_controller.Send(datagram, m_service->BoundPort());
        korvtest::PollUntil([&] { return m_service->DatagramsTaken() != before; });
        ASSERT_GT(m_service->DatagramsTaken(), before) << "the service never took the datagram";
    }
    void Exec(const QString& sql)
    {
        CDataBase db;
        ASSERT_GE(OpenSystem(db), 0);
        ASSERT_GE(db.Excute(sql), 0) << sql.toStdString();
    }
    void TearDown() override
    {
        m_service.reset();
        TempProgramFolder::TearDown();
    }

    // The answer byte of the reply to a request from the controller's address.
    int Ask(const RequestSpec& spec, const char* to = "127.0.0.1")
    {
        const Bytes request = MakeRequest(spec);
        m_controller.Send(request, m_service->BoundPort(), to);
        const auto reply = m_controller.Receive();
        if (!reply)
            return -1;
        EXPECT_EQ(reply->size(), 16u);
        EXPECT_TRUE(std::equal(request.begin(), request.begin() + 3, reply->begin()));
        EXPECT_EQ((*reply)[3], 127);
        EXPECT_EQ((*reply)[6], 1);
        EXPECT_EQ((*reply)[15], AntiPassbackWire::Sum8(std::span<const uint8_t>(*reply).subspan(1, 14)));
        return (*reply)[14];
    }
    int StoredDirection(int employee, int group)
    {
        CDataBase db;
        OpenSystem(db);
        db.Query(QStringLiteral("SELECT ReaderID FROM APRecord WHERE EmployeeID = ? AND APGroupID = ?"),
                 {employee, group});
        return db.HasData() ? db.GetField(QStringLiteral("ReaderID")).toInt() : -1;
    }

    // The passage is written after the reply went out: wait for the expected value (the last one
    // read when it never comes).
    int StoredDirectionSoon(int employee, int group, int expected)
    {
        int found = StoredDirection(employee, group);
        korvtest::PollUntil([&] { return (found = StoredDirection(employee, group)) == expected; });
        return found;
    }

    Client m_controller{"127.0.0.1"};
    std::atomic<quint16> m_port{0};
    std::atomic<int64_t> m_now{0};  // the time a service started with the test's clock reads
    std::unique_ptr<AntiPassbackService> m_service;
    uint32_t m_tag = 0x100;
    // Each new request gets new tag bits, so that the cache does not answer it.
    RequestSpec Fresh(RequestSpec spec)
    {
        spec.tag = (m_tag += 0x100);
        return spec;
    }
};

TEST_F(AntiPassbackServiceTest, JudgesEachPassageFromTheLastOneInTheSameGroup)
{
    const RequestSpec ada{.cardHigh = 18, .cardLow = 0xF0000001};
    struct Step {
        const char* what;
        uint8_t direction;
        uint8_t group;
        int answer;
        int stored; // direction stored for (Ada, group) afterwards
    };
    const Step steps[] = {
        {"first entry", 0, 3, 1, 0},        {"second entry in a row", 0, 3, 0, 0}, {"exit", 1, 3, 1, 1},
        {"exit again", 1, 3, 0, 1},         {"entry after exit", 0, 3, 1, 0},
        {"the other group on its own", 0, 4, 1, 0},
    };
    for (const Step& s : steps) {
        RequestSpec spec = Fresh(ada);
        spec.direction = s.direction;
        spec.group = s.group;
        EXPECT_EQ(Ask(spec), s.answer) << s.what;
        EXPECT_EQ(StoredDirectionSoon(1, s.group, s.stored), s.stored) << s.what;
    }
}

TEST_F(AntiPassbackServiceTest, DeniesUnknownCardsAndCardsWithoutAHolder)
{
    EXPECT_EQ(Ask(Fresh({.cardLow = 999})), 0);
    EXPECT_EQ(Ask(Fresh({.cardLow = 78})), 0);
    EXPECT_EQ(Ask(Fresh({.cardHigh = 1, .cardLow = 77})), 0); // the high part must match too
    EXPECT_EQ(Ask(Fresh({.cardLow = 77})), 1);
}

TEST_F(AntiPassbackServiceTest, RepeatedRequestGetsTheSameAnswerFromTheCache)
{
    const RequestSpec bo = Fresh({.key = 9, .cardLow = 77});
    EXPECT_EQ(Ask(bo), 1);
    EXPECT_EQ(Ask(bo), 1); // the database alone would now deny a second entry
    RequestSpec onlyLowTagByte = bo;
    onlyLowTagByte.tag ^= 0xFF;
    EXPECT_EQ(Ask(onlyLowTagByte), 1);
    EXPECT_EQ(Ask(Fresh(bo)), 0); // new tag bits: decided again
}

// The answers given outlive the socket's troubles: an empty datagram is dropped like any other
// malformed one, so a controller's retried request for a passage already allowed is still allowed.
TEST_F(AntiPassbackServiceTest, AnEmptyDatagramLeavesTheSocketAndTheAnswersGiven)
{
    const RequestSpec bo = Fresh({.key = 9, .cardLow = 77});
    ASSERT_EQ(Ask(bo), 1);
    SendAndWaitTaken(Bytes{});
    // Another requester is answered (once the service listens again, had it let its socket go).
    int probe = -1;
    for (int i = 0; i < 10 && probe < 0; ++i)
        probe = Ask(Fresh({.key = 10, .cardLow = 999}));
    EXPECT_EQ(probe, 0);
    EXPECT_EQ(Ask(bo), 1) << "the retried request is answered as it was; the database alone would deny it";
}

// The three minutes run from the last datagram the service could take; one too long for its
// buffer is dropped before its time is taken, so it does not keep old answers alive.
TEST_F(AntiPassbackServiceTest, ADatagramTooLongForTheBufferDoesNotRestartTheThreeMinutes)
{
    m_now = 1000;
    StartService("127.0.0.1", [this] { return m_now.load(); });
    const RequestSpec bo = Fresh({.key = 9, .cardLow = 77});
    ASSERT_EQ(Ask(bo), 1);
    ASSERT_EQ(Ask(bo), 1) << "answered again from the cache";
    m_now = 1000 + ReplyCache::kForgetAfterMs - 10000;
    SendAndWaitTaken(MakeRequest(Fresh({.key = 9, .cardLow = 77, .size = 27})));
    EXPECT_FALSE(m_controller.Receive(0).has_value()) << "dropped without a reply";
    m_now = 1000 + ReplyCache::kForgetAfterMs + 10000;
    EXPECT_EQ(Ask(bo), 0) << "more than three minutes since the last datagram taken: decided again and denied";
}

TEST_F(AntiPassbackServiceTest, IgnoresMalformedRequestsStrangersAndOtherAddresses)
{
    Client stranger("127.0.0.2");
    Client busAddress("127.0.0.3"); // a serial controller's text, not a network controller
    ASSERT_TRUE(stranger.Bound());
    ASSERT_TRUE(busAddress.Bound());
    Bytes badSum = MakeRequest(Fresh({.cardLow = 77}));
    badSum[14] = uint8_t(badSum[14] + 1);
    const Bytes tooLong = MakeRequest(Fresh({.cardLow = 77, .size = 27}));
    const quint16 port = m_service->BoundPort();

    stranger.Send(MakeRequest(Fresh({.cardLow = 77})), port);
    busAddress.Send(MakeRequest(Fresh({.cardLow = 77})), port);
    m_controller.Send(badSum, port);
    m_controller.Send(tooLong, port);
    m_controller.Send(MakeRequest(Fresh({.cardLow = 77})), port, "127.0.0.5"); // not the bound address
    // Datagrams are served in order: once this one is answered the ones before it were dropped.
    EXPECT_EQ(Ask(Fresh({.cardLow = 77})), 1);
    EXPECT_FALSE(m_controller.Receive(0).has_value());
    EXPECT_FALSE(stranger.Receive(0).has_value());
    EXPECT_FALSE(busAddress.Receive(0).has_value());
}

TEST_F(AntiPassbackServiceTest, AControllerStoredUnderAHostNameIsAnswered)
{
    Exec(QStringLiteral("UPDATE Controller SET CommString = ' localhost ' WHERE CtrlID = 1"));
    EXPECT_EQ(Ask(Fresh({.cardLow = 77})), 1);
}

TEST_F(AntiPassbackServiceTest, ServiceAddressZeroListensOnEveryInterface)
{
    StartService(nullptr);
    // An entry in a group of its own at each address, so that each is allowed.
    const std::pair<const char*, uint8_t> targets[] = {{"127.0.0.1", 3}, {"127.0.0.5", 4}};
    for (const auto& [to, group] : targets)
        EXPECT_EQ(Ask(Fresh({.cardLow = 77, .group = group}), to), 1) << to;
}

TEST_F(AntiPassbackServiceTest, AllowedPassageThatCannotBeRecordedIsLogged)
{
    {
        QMutexLocker lock(&g_warningsLock);
        g_warnings.clear();
    }
    const QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
    EXPECT_EQ(Ask(Fresh({.cardLow = 77, .group = 9})), 1); // group 9 does not exist: the write fails
    m_service->Stop();
    qInstallMessageHandler(previous);
    EXPECT_EQ(StoredDirection(2, 9), -1);
    QMutexLocker lock(&g_warningsLock);
    ASSERT_EQ(g_warnings.size(), 1);
    EXPECT_TRUE(g_warnings[0].contains(QStringLiteral("group 9"))) << g_warnings[0].toStdString();
}

} // namespace
