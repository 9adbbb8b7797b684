// pellogen_bench: card downloads through the exported functions to a simulated controller, over
// loopback TCP and over pseudo-terminal lines paced at 19200 and 9600 baud.
//   pellogen_bench [--cards N] [--links tcp,19200,9600,floor] [--rounds R]
// "floor" is no download: as many exchanges of a card's request and answer sizes over a bare
// loopback TCP connection between two threads, the most TCP can give on this machine now.
// Prints cards per second, the processor time per card (library and simulator together, both in
// this process) and, on serial lines, the bytes moved per second (requests and acknowledgements)
// against the line's own limit: baud / 10 bytes a second on an 8N1 line. With several rounds,
// each round's line and then the median and best of each link.
#include "Pellogen.h"

#include "tools/ctrlsim/controller/ControllerSim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultCards = 10000;
constexpr uint32_t kComIndex = 7;
constexpr uint32_t kBusAddress = 1;
constexpr uint16_t kPassword = 0x2468;
constexpr uint8_t kCardCommand = 0xBC;
constexpr uint32_t kFirstCardNumber = 10000000;
constexpr double kBitsPerByte = 10.0;   // start, 8 data bits, stop

struct Figures {
    int cards = 0;
    int failed = 0;
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of the whole process
    size_t bytes = 0;   // requests and answers of the card downloads
};

double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

constexpr int kFloorLink = -1;
constexpr size_t kFloorRequestBytes = 30;  // about a card request and its acknowledgement
constexpr size_t kFloorAnswerBytes = 8;

bool Exchange(int fd, const char* out, size_t outSize, char* in, size_t inSize)
{
    if (out && send(fd, out, outSize, 0) != static_cast<ssize_t>(outSize))
        return false;
    for (size_t got = 0; got < inSize;) {
        const ssize_t n = recv(fd, in + got, inSize - got, 0);
        if (n <= 0)
            return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Request and answer over loopback between two threads, nothing else.
bool RunFloor(int cards, Figures& out)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::fprintf(stderr, "pellogen_bench: no loopback listener\n");
        return false;
    }
    const int client = socket(AF_INET, SOCK_STREAM, 0);
    if (client < 0 || connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "pellogen_bench: no loopback connection\n");
        return false;
    }
    const int server = accept(listener, nullptr, nullptr);
    if (server < 0) {
        std::fprintf(stderr, "pellogen_bench: loopback connection not accepted\n");
        return false;
    }
    const int on = 1;
    setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    std::thread answering([&] {
        char request[kFloorRequestBytes];
        const char answer[kFloorAnswerBytes] = {};
        for (int i = 0; i < cards; ++i)
            if (!Exchange(server, nullptr, 0, request, sizeof request) || send(server, answer, sizeof answer, 0) <= 0)
                break;
    });
    const char request[kFloorRequestBytes] = {};
    char answer[kFloorAnswerBytes];
    const double cpuStart = ProcessCpuSeconds();
    const auto start = Clock::now();
    for (int i = 0; i < cards; ++i)
        if (!Exchange(client, request, sizeof request, answer, sizeof answer))
            ++out.failed;
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    out.cpuSeconds = ProcessCpuSeconds() - cpuStart;
    out.cards = cards;
    answering.join();
    for (const int fd : {client, server, listener})
        close(fd);
    return true;
}

bool RunLink(int baud, int cards, Figures& out)
{
    if (baud == kFloorLink)
        return RunFloor(cards, out);
    ctrlsim::ControllerSim sim;
    const bool serial = baud > 0;
    const int endpoint = serial ? sim.AddPtyEndpoint() : sim.AddTcpEndpoint();
    if (endpoint < 0) {
        std::fprintf(stderr, "pellogen_bench: no simulator endpoint\n");
        return false;
    }
    ctrlsim::SimController controller;
    controller.address = kBusAddress;
    controller.password = kPassword;
    controller.model = *ctrlsim::FindModel(serial ? "QB-610" : "QN-610");
    sim.AddController(endpoint, controller);
    // Only a serial line's figures count the bytes moved.
    sim.KeepLog(serial);

    CommParams params{PELLOGEN_LINK_TCP, INADDR_LOOPBACK, sim.Port(endpoint)};
    if (serial) {
        sim.SetPacing(endpoint, true);
        Pellogen_SetComDevicePath(kComIndex, sim.PtyPath(endpoint).c_str());
        QV_CT_ChangeCOMRate(kComIndex, static_cast<uint32_t>(baud));
        params = {PELLOGEN_LINK_SERIAL, kComIndex, 0};
    }
    CtrlHandle handle = nullptr;
    int r = QV_CT_OpenController(-1, &params, kBusAddress, kPassword, nullptr, &handle);
    if (r < 0) {
        std::fprintf(stderr, "pellogen_bench: open failed (%d)\n", r);
        return false;
    }

    CardParam card{};
    card.EmployeesID = 1;
    card.ValidDate = {2035, 12, 0, 31, 23, 59, 0, 0};
    card.Password = u"246813";
    card.EmployeeName = u"Bench";
    sim.ClearLog();

    const double cpuStart = ProcessCpuSeconds();
    const auto start = Clock::now();
    for (int i = 0; i < cards; ++i) {
        r = QV_CT_SetCard(handle, static_cast<uint32_t>(i), 0, kFirstCardNumber + static_cast<uint32_t>(i), 0, 0, &card);
        if (r < 0)
            ++out.failed;
    }
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    out.cpuSeconds = ProcessCpuSeconds() - cpuStart;
    out.cards = cards;
    QV_CT_CloseController(handle);
    if (serial)
        Pellogen_SetComDevicePath(kComIndex, nullptr);

    for (const auto& e : sim.Log())
        if ((e.kind == ctrlsim::LogEntry::Kind::Request || e.kind == ctrlsim::LogEntry::Kind::Reply) &&
            e.command == kCardCommand)
            out.bytes += e.bytes.size();
    return true;
}

void Report(const std::string& name, int baud, const Figures& f)
{
    const double cardsPerSecond = f.cards / f.seconds;
    std::printf("%-6s %6d cards in %8.2f s: %8.1f cards/s, %.1f us processor time/card", name.c_str(), f.cards,
                f.seconds, cardsPerSecond, 1e6 * f.cpuSeconds / f.cards);
    if (f.failed)
        std::printf(", %d failed", f.failed);
    if (baud > 0) {
        const double lineBytesPerSecond = baud / kBitsPerByte;
        const double bytesPerCard = double(f.bytes) / f.cards;
        const double moved = f.bytes / f.seconds;
        std::printf(", %.1f bytes/card, %.0f B/s of %.0f B/s = %.1f%% of the line", bytesPerCard, moved,
                    lineBytesPerSecond, 100.0 * moved / lineBytesPerSecond);
    }
    std::printf("\n");
    std::fflush(stdout);
}

void Usage()
{
    std::fprintf(stderr, "usage: pellogen_bench [--cards N] [--links tcp,19200,9600,floor] [--rounds R]\n");
}

struct Link {
    std::string name;
    int baud = 0;  // 0: TCP, kFloorLink: bare loopback
    std::vector<double> cardsPerSecond;
};

}  // namespace

int main(int argc, char** argv)
{
    int cards = kDefaultCards;
    int rounds = 1;
    std::string names = "tcp,19200,9600";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--cards") && i + 1 < argc) {
            cards = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--links") && i + 1 < argc) {
            names = argv[++i];
        } else if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else {
            Usage();
            return 2;
        }
    }
    if (cards <= 0 || rounds <= 0) {
        Usage();
        return 2;
    }

    std::vector<Link> links;
    std::stringstream list(names);
    std::string name;
    while (std::getline(list, name, ',')) {
        const int baud = name == "tcp" ? 0 : name == "floor" ? kFloorLink : std::atoi(name.c_str());
        if (baud != 0 && baud != kFloorLink && baud != 9600 && baud != 19200) {
            Usage();
            return 2;
        }
        links.push_back({name, baud, {}});
    }

    // Rounds take the links in turn, so that a change of the machine's load falls on all of them.
    int failures = 0;
    for (int round = 0; round < rounds; ++round) {
        for (Link& link : links) {
            Figures f;
            if (!RunLink(link.baud, cards, f))
                return 1;
            Report(link.name, link.baud, f);
            link.cardsPerSecond.push_back(f.cards / f.seconds);
            failures += f.failed;
        }
    }
    if (rounds > 1) {
        for (Link& link : links) {
            std::vector<double>& rates = link.cardsPerSecond;
            std::sort(rates.begin(), rates.end());
            std::printf("%-6s over %d rounds: median %.1f cards/s, best %.1f cards/s\n", link.name.c_str(), rounds,
                        rates[rates.size() / 2], rates.back());
        }
    }
    return failures ? 1 : 0;
}
