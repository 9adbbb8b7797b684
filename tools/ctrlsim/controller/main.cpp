// ctrlsim: simulated controllers for trying Korvel without hardware.
//   ctrlsim --tcp 127.0.0.1:5005 --model QN-610
//   ctrlsim --pty --addr 0 --addr 1 --model QB-610 --pace
//   ctrlsim --tcp 127.0.0.1:5005 --pty --lan 127.0.0.1:5050
// Every endpoint serves every --addr (default 0, the bus address a new controller gets in Korvel)
// with the given model and password; runs until interrupted. Korvel speaks to a network model at
// bus address 0 always. The controllers' clocks run on from the time last set; --still-clock
// keeps them at that time.
// --lan answers discovery and IP change on that UDP address: each TCP endpoint as a network
// controller, each pty endpoint as a serial-to-Ethernet converter.
// What happens on the controllers (every endpoint alike):
//   --script FILE            steps at given times, one a line (seconds from the start):
//                              1.5 card ADDR READER CARD [CODE]    a card held to a reader: without a
//                                                                  CODE the controller decides it from
//                                                                  its records (see README.md)
//                              3   alarm ADDR INPUT [CODE]         an alarm input
//                              4   state ADDR HEXBYTES             new door and relay states (D family)
//   --events-per-second N --for S   cards 1, 2, ... at reader 1 of every controller at a steady rate
//   --keep-alive MS          how often an idle push connection hears "nothing new" (0: never)
//   --keep-read-position     the record reads hand each batch out once, whoever asks next (else a
//                            new connection reads the uncleared memory again from the oldest record)
//   --late MS                every reply starts MS milliseconds after its request (a slow device)
//   --say-openings           a line on the output each time a door is opened by command, as its lock
//                            clicks: "opened 127.0.0.1:5005 addr 0 door 1 (2 in all)"
//   --finger-after S         a fingerprint read (VR models) reports "no finger yet" each second and
//                            gets the finger S seconds after it began: its template follows
// SIGUSR1 prints every record each controller holds, field by field (see README.md).
// Events and alarms are kept in the controller's memory (read with the event and alarm reads;
// a clearing releases only the records handed out) and reported to a monitor.
#include "tools/ctrlsim/controller/ControllerSim.h"
#include "tools/ctrlsim/controller/DiscoverySim.h"
#include "tools/ctrlsim/controller/SimDump.h"
#include "tools/ctrlsim/controller/SimScript.h"

#include <arpa/inet.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void Usage()
{
    std::fprintf(stderr,
                 "usage: ctrlsim [--tcp HOST:PORT]... [--pty]... [--addr N]... [--model NAME] [--password N] [--pace]\n"
                 "               [--lan HOST:PORT] [--script FILE] [--events-per-second N --for S]\n"
                 "               [--keep-alive MS] [--keep-read-position] [--still-clock] [--late MS]\n"
                 "               [--say-openings] [--finger-after S]\n"
                 "SIGUSR1 prints every record each controller holds, field by field.\n"
                 "models:");
    for (const auto& m : ctrlsim::Models())
        std::fprintf(stderr, " %s", m.name.c_str());
    std::fprintf(stderr, "\n");
}

bool ParseDecimal(const char* text, double low, double high, double& out)
{
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && *end == 0 && end != text && out >= low && out <= high;
}

bool ParseNumber(const char* text, long low, long high, long& out)
{
    char* end = nullptr;
    out = std::strtol(text, &end, 0);
    return end && *end == 0 && end != text && out >= low && out <= high;
}

// HOST:PORT into its parts; false when malformed.
bool SplitHostPort(const std::string& spec, std::string& host, long& port)
{
    auto colon = spec.rfind(':');
    if (colon == std::string::npos || !ParseNumber(spec.c_str() + colon + 1, 0, 65535, port))
        return false;
    host = spec.substr(0, colon);
    return true;
}

uint32_t HostOrderAddress(const std::string& host)
{
    in_addr a{};
    return inet_pton(AF_INET, host.c_str(), &a) == 1 ? ntohl(a.s_addr) : 0;
}

// What the controllers hold: every record, field by field.
// A fingerprint capture that reports "no finger yet" each second and gets the finger after the given
// seconds: the reply that carries its template (first byte 1) ends the capture.
void LayFingerAfter(ctrlsim::SimController& c, int seconds)
{
    constexpr uint8_t kNoFingerYet = 0x02;
    constexpr uint8_t kTemplateFollows = 0x01;
    c.captureReplies.assign(static_cast<size_t>(seconds), {kNoFingerYet});
    std::vector<uint8_t> withTemplate{kTemplateFollows};
    for (size_t i = 0; i < ctrlsim::kSimTemplateBytes; ++i)
        withTemplate.push_back(static_cast<uint8_t>(i * 7 + 1));
    c.captureReplies.push_back(std::move(withTemplate));
    c.captureGapMs = 1000;
}

void PrintHeld(const ctrlsim::ControllerSim& sim, const std::vector<int>& endpoints, const std::vector<int>& addresses)
{
    for (int ep : endpoints)
        for (int address : addresses)
            std::fputs(ctrlsim::DumpController(std::to_string(ep) + "/" + std::to_string(address), sim.Controller(ep, address))
                           .c_str(),
                       stdout);
    std::fflush(stdout);
}

// Looks at the doors' opening counts every kOpeningLookMs and says each new opening.
constexpr int kOpeningLookMs = 50;

void SayOpenings(const ctrlsim::ControllerSim& sim, const std::vector<int>& endpoints, const std::vector<int>& addresses,
                 size_t tcpEndpoints, const std::atomic<bool>& stop)
{
    std::vector<int> seen(endpoints.size() * addresses.size() * ctrlsim::kSimDoors, 0);
    while (!stop) {
        size_t slot = 0;
        for (size_t e = 0; e < endpoints.size(); ++e) {
            const std::string where = e < tcpEndpoints ? "127.0.0.1:" + std::to_string(sim.Port(endpoints[e]))
                                                       : sim.PtyPath(endpoints[e]);
            for (int address : addresses) {
                const ctrlsim::SimController c = sim.Controller(endpoints[e], address);
                for (int d = 0; d < ctrlsim::kSimDoors; ++d, ++slot) {
                    for (; seen[slot] < c.doors[d].openCount; ++seen[slot])
                        std::printf("opened %s addr %d door %d (%d in all)\n", where.c_str(), address, d + 1,
                                    seen[slot] + 1);
                }
            }
        }
        std::fflush(stdout);
        std::this_thread::sleep_for(std::chrono::milliseconds(kOpeningLookMs));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::pair<std::string, long>> tcp;
    int ptys = 0;
    std::vector<int> addresses;
    std::string model = "QN-610";
    long password = ctrlsim::kDefaultPassword;
    bool pace = false;
    bool lan = false;
    std::string lanHost;
    long lanPort = 0;
    std::string scriptFile;
    double perSecond = 0;
    double forSeconds = 0;
    long keepAliveMs = -1;
    bool keepReadPosition = false;
    bool stillClock = false;
    long lateMs = 0;
    bool sayOpenings = false;
    long fingerAfterSeconds = -1;

    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long number = 0;
        std::string host;
        if (arg == "--tcp" && value) {
            if (!SplitHostPort(argv[++i], host, number)) {
                Usage();
                return 2;
            }
            tcp.emplace_back(host, number);
        } else if (arg == "--lan" && value) {
            if (!SplitHostPort(argv[++i], lanHost, lanPort)) {
                Usage();
                return 2;
            }
            lan = true;
        } else if (arg == "--pty") {
            ++ptys;
        } else if (arg == "--addr" && value && ParseNumber(value, 0, 127, number)) {
            addresses.push_back(static_cast<int>(number));
            ++i;
        } else if (arg == "--model" && value) {
            model = argv[++i];
        } else if (arg == "--password" && value && ParseNumber(value, 0, 0xFFFF, number)) {
            password = number;
            ++i;
        } else if (arg == "--pace") {
            pace = true;
        } else if (arg == "--keep-read-position") {
            keepReadPosition = true;
        } else if (arg == "--script" && value) {
            scriptFile = argv[++i];
        } else if (arg == "--events-per-second" && value && ParseDecimal(value, 0.001, 100000, perSecond)) {
            ++i;
        } else if (arg == "--for" && value && ParseDecimal(value, 0.001, 1e6, forSeconds)) {
            ++i;
        } else if (arg == "--keep-alive" && value && ParseNumber(value, 0, 3600000, keepAliveMs)) {
            ++i;
        } else if (arg == "--still-clock") {
            stillClock = true;
        } else if (arg == "--late" && value && ParseNumber(value, 0, 600000, lateMs)) {
            ++i;
        } else if (arg == "--say-openings") {
            sayOpenings = true;
        } else if (arg == "--finger-after" && value && ParseNumber(value, 0, 3600, fingerAfterSeconds)) {
            ++i;
        } else {
            Usage();
            return 2;
        }
    }
    const ctrlsim::ModelInfo* info = ctrlsim::FindModel(model);
    if (!info || (tcp.empty() && ptys == 0)) {
        Usage();
        return 2;
    }
    if (addresses.empty())
        addresses.push_back(0);
    if (!info->serialBus && !tcp.empty() &&
        std::any_of(addresses.begin(), addresses.end(), [](int address) { return address != 0; }))
        std::fprintf(stderr, "ctrlsim: %s is a network model: Korvel speaks to it at bus address 0\n",
                     info->name.c_str());
    if ((perSecond > 0) != (forSeconds > 0)) {
        std::fprintf(stderr, "ctrlsim: --events-per-second and --for go together\n");
        return 2;
    }
    std::vector<ctrlsim::ScriptStep> steps = ctrlsim::RateSteps(perSecond, forSeconds, addresses);
    if (!scriptFile.empty()) {
        std::ifstream file(scriptFile);
        std::stringstream text;
        text << file.rdbuf();
        std::string error;
        if (!file || !ctrlsim::ParseScript(text.str(), steps, error)) {
            std::fprintf(stderr, "ctrlsim: %s: %s\n", scriptFile.c_str(), file ? error.c_str() : "cannot be read");
            return 2;
        }
    }
    for (const auto& step : steps) {
        if (std::find(addresses.begin(), addresses.end(), step.address) == addresses.end()) {
            std::fprintf(stderr, "ctrlsim: the script names address %d, which no --addr gives\n", step.address);
            return 2;
        }
    }

    // Block the stop and report signals before the simulator's thread starts, so that only sigwait sees them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    ctrlsim::ControllerSim sim;
    std::vector<int> endpoints;
    for (const auto& [host, port] : tcp) {
        int ep = sim.AddTcpEndpoint(host, static_cast<uint16_t>(port));
        if (ep < 0) {
            std::fprintf(stderr, "ctrlsim: cannot listen on %s:%ld\n", host.c_str(), port);
            return 1;
        }
        std::printf("tcp %s:%u\n", host.c_str(), sim.Port(ep));
        endpoints.push_back(ep);
    }
    for (int i = 0; i < ptys; ++i) {
        int ep = sim.AddPtyEndpoint();
        if (ep < 0) {
            std::fprintf(stderr, "ctrlsim: cannot create a pseudo-terminal\n");
            return 1;
        }
        sim.SetPacing(ep, pace);
        std::printf("pty %s\n", sim.PtyPath(ep).c_str());
        endpoints.push_back(ep);
    }
    for (int ep : endpoints) {
        for (int address : addresses) {
            ctrlsim::SimController c;
            c.address = address;
            c.model = *info;
            c.password = static_cast<uint16_t>(password);
            if (keepAliveMs >= 0)
                c.live.keepAliveMs = static_cast<int>(keepAliveMs);
            c.keepReadPosition = keepReadPosition;
            c.stillClock = stillClock;
            c.steadyFaults.lateMs = static_cast<int>(lateMs);
            if (fingerAfterSeconds >= 0)
                LayFingerAfter(c, static_cast<int>(fingerAfterSeconds));
            sim.AddController(ep, c);
        }
    }

    std::unique_ptr<ctrlsim::DiscoverySim> discovery;
    if (lan) {
        discovery = std::make_unique<ctrlsim::DiscoverySim>(lanHost, static_cast<uint16_t>(lanPort));
        if (discovery->Port() == 0) {
            std::fprintf(stderr, "ctrlsim: cannot listen on UDP %s:%ld\n", lanHost.c_str(), lanPort);
            return 1;
        }
        // Locally administered MAC addresses, one per endpoint.
        uint8_t serial = 0;
        for (size_t i = 0; i < endpoints.size(); ++i) {
            const ctrlsim::Mac mac = {0x02, 0x00, 0x00, 0x00, 0x00, ++serial};
            if (i < tcp.size())
                discovery->AddController({mac, HostOrderAddress(tcp[i].first), 0xFFFFFF00u, 0, info->modelByte, 0x21,
                                          static_cast<uint16_t>(password), 0});
            else
                discovery->AddConverter({mac, 0xC0A80164u + serial, 0xFFFFFF00u, 0xC0A80101u});
        }
        std::printf("lan udp %s:%u\n", lanHost.c_str(), discovery->Port());
    }
    std::fflush(stdout);

    std::atomic<bool> stop{false};
    std::thread script([&] { ctrlsim::RunScript(sim, endpoints, steps, stop); });
    std::thread openings;
    if (sayOpenings)
        openings = std::thread([&] { SayOpenings(sim, endpoints, addresses, tcp.size(), stop); });
    int signal = 0;
    while (sigwait(&stopSignals, &signal) == 0 && signal == SIGUSR1)
        PrintHeld(sim, endpoints, addresses);
    stop = true;
    script.join();
    if (openings.joinable())
        openings.join();
    return 0;
}
