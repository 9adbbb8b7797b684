// The face-terminal stub reads request heads from anyone: malformed ones get an error status.
#include "FaceTerminalSim.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace facesim {
namespace {

TEST(RequestHead, ParsesWellFormedHeadsAndRefusesMalformedOnes)
{
    // length is compared only for heads that must parse; for the refused ones its 0 is a filler.
    struct Case {
        const char* head;
        bool ok;
        size_t length;
    };
    // The heads are given without the blank line that ends them on the wire. That is why a
    // trailing CR LF counts as an empty header line and is refused.
    const Case cases[] = {
        {"POST /person/create HTTP/1.1\r\nHost: x\r\nContent-Length: 12", true, 12},
        {"POST /a HTTP/1.1\r\nX-Empty:\r\nContent-Length: 3", true, 3},   // a header with no value
        {"POST /a HTTP/1.1\r\nX-Blank:   ", true, 0},
        {"POST /a HTTP/1.1", true, 0},
        {"POST /a HTTP/1.1\r\n", false, 0},                                // an empty header line
        {"POST", false, 0},
        {"POST  HTTP/1.1", false, 0},
        {"", false, 0},
        {"POST /a HTTP/1.1\r\nno colon here", false, 0},
        {"POST /a HTTP/1.1\r\n: no name", false, 0},
        {"POST /a HTTP/1.1\r\nContent-Length: -1", false, 0},
        {"POST /a HTTP/1.1\r\nContent-Length: 99999999999999999999", false, 0},
        {"POST /a HTTP/1.1\r\nContent-Length:", false, 0},
    };
    for (const Case& c : cases) {
        HttpRequest request;
        // 77 is a length no case expects, so a head without Content-Length passes only if the
        // parser itself sets 0.
        size_t length = 77;
        EXPECT_EQ(ParseRequestHead(c.head, request, length), c.ok) << c.head;
        if (c.ok) {
            EXPECT_EQ(length, c.length) << c.head;
        }
    }
}

// Sends raw bytes and returns the whole answer.
std::string Exchange(uint16_t port, const std::string& bytes)
{
    // A failed connection or an incomplete send leaves the answer empty, which then fails the
    // caller's check of the status line.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == ssize_t(bytes.size())) {
        char chunk[4096];
        // Reads until the other side closes or an error occurs, so the call returns only when the
        // stub closes the connection after answering.
        for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;)
            answer.append(chunk, size_t(n));
    }
    ::close(fd);
    return answer;
}

TEST(RequestHead, AMalformedRequestGetsAnErrorAndTheStubGoesOn)
{
    FaceTerminalSim sim("pw");
    // No port is passed; the requests below ask Port() where to connect.
    ASSERT_TRUE(sim.Start());
    // rfind with position 0 tests only the beginning of the answer. The header without a value is
    // acceptable here; "Broken", which has no colon, is what earns the 400.
    EXPECT_EQ(Exchange(sim.Port(), "POST /setTime HTTP/1.1\r\nX-Empty:\r\nBroken\r\n\r\n").rfind("HTTP/1.1 400 ", 0), 0u);
    EXPECT_EQ(Exchange(sim.Port(), "GARBAGE\r\n\r\n").rfind("HTTP/1.1 400 ", 0), 0u);
    // The body "pass=pw" is 7 bytes, matching Content-Length, and carries the password the stub
    // was made with.
    const std::string good = "POST /restartDevice HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                             "Content-Length: 7\r\n\r\npass=pw";
    EXPECT_EQ(Exchange(sim.Port(), good).rfind("HTTP/1.1 200 ", 0), 0u) << "still serving";
}

}  // namespace
}  // namespace facesim
