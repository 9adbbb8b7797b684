// pellogen_bench: card downloads through the exported functions to a simulated controller, over
// loopback TCP and over pseudo-terminal lines paced at 19200 and 9600 baud.
//   pellogen_bench [--cards N] [--links tcp,19200,9600]
// Prints cards per second and, on serial lines, the bytes moved per second (requests and
// acknowledgements) against the line's own limit: baud / 10 bytes a second on an 8N1 line.
#include "Pellogen.h"

#include "tools/ctrlsim/controller/ControllerSim.h"

#include <arpa/inet.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDefaultCards = 10000;
constexpr uint32_t kComIndex = 7;
constexpr uint32_t kBusAddress = 1;
constexpr uint16_t kPassword = 0x2468;
constexpr uint8_t kCardCommand = 0xBC;
constexpr uint32_t kFirstCardNumber = 10000000;
// A serial read ends once the line has been idle this long: every answer costs it once more.
constexpr double kReadIdleSeconds = 0.010;
constexpr double kBitsPerByte = 10.0;   // start, 8 data bits, stop

struct Figures {
    int cards = 0;
    int failed = 0;
    double seconds = 0;
    size_t bytes = 0;   // requests and answers of the card downloads
};

bool RunLink(int baud, int cards, Figures& out)
{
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

    const auto start = Clock::now();
    for (int i = 0; i < cards; ++i) {
        r = QV_CT_SetCard(handle, static_cast<uint32_t>(i), 0, kFirstCardNumber + static_cast<uint32_t>(i), 0, 0, &card);
        if (r < 0)
            ++out.failed;
    }
    out.seconds = std::chrono::duration<double>(Clock::now() - start).count();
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
    std::printf("%-6s %6d cards in %8.2f s: %8.1f cards/s", name.c_str(), f.cards, f.seconds, cardsPerSecond);
    if (f.failed)
        std::printf(", %d failed", f.failed);
    if (baud > 0) {
        const double lineBytesPerSecond = baud / kBitsPerByte;
        const double bytesPerCard = double(f.bytes) / f.cards;
        const double moved = f.bytes / f.seconds;
        // The best a card can do: its bytes on the line, then the idle time that ends each read.
        const double onLine = bytesPerCard / lineBytesPerSecond;
        const double cap = onLine / (onLine + kReadIdleSeconds);
        std::printf(", %.1f bytes/card, %.0f B/s of %.0f B/s = %.1f%% of the line (cap of the 10 ms read idle: %.1f%%)",
                    bytesPerCard, moved, lineBytesPerSecond, 100.0 * moved / lineBytesPerSecond, 100.0 * cap);
    }
    std::printf("\n");
    std::fflush(stdout);
}

void Usage()
{
    std::fprintf(stderr, "usage: pellogen_bench [--cards N] [--links tcp,19200,9600]\n");
}

}  // namespace

int main(int argc, char** argv)
{
    int cards = kDefaultCards;
    std::string links = "tcp,19200,9600";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--cards") && i + 1 < argc) {
            cards = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--links") && i + 1 < argc) {
            links = argv[++i];
        } else {
            Usage();
            return 2;
        }
    }
    if (cards <= 0) {
        Usage();
        return 2;
    }

    std::stringstream list(links);
    std::string name;
    int failures = 0;
    while (std::getline(list, name, ',')) {
        const int baud = name == "tcp" ? 0 : std::atoi(name.c_str());
        if (baud != 0 && baud != 9600 && baud != 19200) {
            Usage();
            return 2;
        }
        Figures f;
        if (!RunLink(baud, cards, f))
            return 1;
        Report(name, baud, f);
        failures += f.failed;
    }
    return failures ? 1 : 0;
}
