#pragma once

// A simulator endpoint on a pseudo-terminal or a loopback port, and controller sessions that reach
// it through the library's shared channels.

#include "TestSupport.h"

#include "protocol/ComCommunicator.h"
#include "protocol/FrameCodec.h"
#include "tests/support/HangLimit.h"
#include "tools/ctrlsim/controller/ControllerSim.h"

#include <arpa/inet.h>

namespace pellogen::test {

enum class Link { Serial, Tcp };

inline std::string LinkName(const ::testing::TestParamInfo<Link>& info)
{
    return info.param == Link::Serial ? "Serial" : "Tcp";
}

constexpr uint32_t kTestComIndex = 3;
constexpr uint16_t kPassword = 0x1234;
constexpr int kCommandTimeoutMs = 200;

inline int Transact(FrameSession& s, int address, bool wantsData, uint8_t command, const Bytes& data,
                    int attempts = kDefaultAttempts, int timeoutMs = kCommandTimeoutMs)
{
    int n = BuildShortFrame({s.Request(), FrameSession::kRequestSize}, address, wantsData, command, data);
    if (n < 0)
        return n;
    return s.TransactShort(attempts, timeoutMs);
}

inline int Identify(FrameSession& s, int address) { return Transact(s, address, true, ctrlsim::kCmdIdentify, {}); }

inline Bytes Payload(const FrameSession& s)
{
    const uint8_t* r = s.Received();
    return Bytes(r + kShortPayloadOffset, r + kShortPayloadOffset + r[2] - 1);
}

class SimLink {
public:
    explicit SimLink(Link link)
    {
        if (link == Link::Serial) {
            // A handle closed in a monitor callback lets go of its channel on a thread of its own,
            // maybe after its test: this link's port number must not reach that channel, which is
            // still open on the last test's pseudo-terminal.
            if (!korvtest::PollUntil([] { return CCOMFactory::Instance().OpenCount() == 0; }))
                ADD_FAILURE() << "a channel of an earlier serial link is still open";
            endpoint = sim.AddPtyEndpoint();
            Pellogen_SetComDevicePath(kTestComIndex, sim.PtyPath(endpoint).c_str());
            params = {PELLOGEN_LINK_SERIAL, kTestComIndex, 0};
        } else {
            endpoint = sim.AddTcpEndpoint();
            params = {PELLOGEN_LINK_TCP, INADDR_LOOPBACK, sim.Port(endpoint)};
        }
        for (int address : {1, 2}) {
            ctrlsim::SimController c;
            c.address = address;
            c.password = kPassword;
            c.model = *ctrlsim::FindModel(address == 1 ? "VN-610" : "VN-630");
            sim.AddController(endpoint, c);
        }
    }
    ~SimLink() { Pellogen_SetComDevicePath(kTestComIndex, nullptr); }

    // Log entries of one kind, optionally for one address.
    std::vector<ctrlsim::LogEntry> Entries(ctrlsim::LogEntry::Kind kind, int address = -2) const
    {
        std::vector<ctrlsim::LogEntry> out;
        for (auto& e : sim.Log())
            if (e.kind == kind && (address == -2 || e.address == address))
                out.push_back(e);
        return out;
    }

    ctrlsim::ControllerSim sim;
    int endpoint = -1;
    CommParams params{};
};

}  // namespace pellogen::test
