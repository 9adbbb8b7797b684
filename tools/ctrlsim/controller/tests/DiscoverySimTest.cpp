// The discovery simulator seen from a raw UDP client.
#include "tools/ctrlsim/controller/DiscoverySim.h"
#include "tests/support/HangLimit.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace ctrlsim {
namespace {

using Bytes = std::vector<uint8_t>;

// Holds one unconnected socket aimed at a loopback port; the system gives it a port of its own on
// the first send, and answers come back there.
class UdpClient {
public:
    explicit UdpClient(uint16_t port) : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        to_.sin_family = AF_INET;
        to_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to_.sin_port = htons(port);
    }
    ~UdpClient() { close(fd_); }

    void Send(const Bytes& d) { sendto(fd_, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to_), sizeof to_); }

    // The next datagram, or an empty one after the time-out.
    Bytes Receive(int timeoutMs = korvtest::kHangMs)
    {
        // poll gives 1 when a datagram waits, 0 at the time-out and -1 on an error; the last two
        // both come out as an empty result.
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1)
            return {};
        Bytes d(2048);
        const ssize_t n = recv(fd_, d.data(), d.size(), 0);
        // An empty datagram or a failed recv also ends as an empty result, so callers can't tell
        // these from a time-out.
        d.resize(n > 0 ? size_t(n) : 0);
        return d;
    }

private:
    int fd_;
    sockaddr_in to_{};
};

// The size must be at least 17: sixteen bytes of magic (fifteen characters and the terminating
// zero), then the kind. The rest stays zero.
Bytes ConverterMessage(uint32_t kind, size_t size)
{
    Bytes m(size, 0);
    std::memcpy(m.data(), "CHIYU TECH INC.", 16);
    m[16] = static_cast<uint8_t>(kind);
    return m;
}

Bytes ChangeIp(uint8_t lastMacByte)
{
    Bytes r = {0x53, 0x0D, 0x00, 0x16, 0xCB, 0x00, 0x00, 0, 0, 0, 0, 0, lastMacByte, 10, 0, 0, 7, 10, 0, 0, 1, 255, 0, 0, 0};
    unsigned sum = 0;
    // The sum starts after the four header bytes. With a last MAC byte of 1 it is 203 + 1 + 17 +
    // 11 + 255 = 487, or 0x1E7, and the low byte 0xE7 goes to index 25.
    for (size_t i = 4; i < r.size(); ++i)
        sum += r[i];
    r.push_back(static_cast<uint8_t>(sum));
    r.push_back(0x45);
    r.push_back(0x0D);
    return r;
}

TEST(DiscoverySim, AnswersOnlyWellFormedRequests)
{
    DiscoverySim sim;
    ASSERT_NE(sim.Port(), 0);
    sim.AddController({{0, 0, 0, 0, 0, 1}, 0x0A000002, 0xFF000000, 0x0A000001, 131, 0x21, 0, 0});
    sim.AddConverter({{0, 0, 0, 0, 0, 2}, 0x0A000003, 0xFF000000, 0x0A000001});
    UdpClient client(sim.Port());

    Bytes badSumChange = ChangeIp(1);
    badSumChange[25] ^= 0xFF;
    Bytes wrongMagic = ConverterMessage(0, 20);
    wrongMagic[0] = 'X';
    struct Case {
        const char* name;
        Bytes request;
        size_t answerSize;   // 0: ignored
    };
    const Case cases[] = {
        {"controller probe", {0x53, 0x0D, 0x01, 0x02, 0xDF, 0xDF, 0x45, 0x0D}, 26},
        {"probe with a wrong sum", {0x53, 0x0D, 0x01, 0x02, 0xDF, 0xDE, 0x45, 0x0D}, 0},
        {"probe with a trailing byte", {0x53, 0x0D, 0x01, 0x02, 0xDF, 0xDF, 0x45, 0x0D, 0x00}, 0},
        {"IP change", ChangeIp(1), 7},
        {"IP change with a wrong sum", badSumChange, 0},
        {"IP change for another MAC", ChangeIp(9), 0},
        {"converter probe", ConverterMessage(0, 20), 512},
        {"converter probe of 21 bytes", ConverterMessage(0, 21), 0},
        {"converter probe with a wrong magic", wrongMagic, 0},
        {"converter message of an unknown kind", ConverterMessage(7, 20), 0},
    };
    const Bytes marker = {0x53, 0x0D, 0x01, 0x02, 0xDF, 0xDF, 0x45, 0x0D};
    for (const auto& c : cases) {
        // The marker's answer comes first when the request is ignored: the simulator answers in order.
        client.Send(c.request);
        client.Send(marker);
        const Bytes first = client.Receive();
        if (c.answerSize == 0) {
            // The expected answer is encoded from the controller's present state, since an earlier
            // case may have changed its address.
            EXPECT_EQ(first, EncodeLanControllerReply(sim.Controllers()[0])) << c.name;
            continue;
        }
        EXPECT_EQ(first.size(), c.answerSize) << c.name;
        // An answered request leaves two datagrams; reading the second keeps it from being taken
        // for the next case's answer.
        EXPECT_EQ(client.Receive().size(), 26u) << c.name << ": the marker's answer";
    }
    EXPECT_EQ(sim.Controllers()[0].ip, 0x0A000007u) << "the IP change took effect";
}

}  // namespace
}  // namespace ctrlsim
