// facesim: a face terminal on loopback for trying the program without hardware.
#include "FaceTerminalSim.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// The signal handlers do nothing but set these two flags; printing, locking and stopping the
// terminal are not allowed inside a handler, so main's loop does that work. volatile makes the
// loop read the flags afresh each time.
volatile std::sig_atomic_t stopRequested = 0;
volatile std::sig_atomic_t reportRequested = 0;

void OnSignal(int)
{
    stopRequested = 1;
}

void OnReport(int)
{
    // Only asks for the report; main prints it once pause() has returned.
    reportRequested = 1;
}

int Usage()
{
    std::fprintf(stderr, "usage: facesim [--address A] [--port N] [--password TEXT] [--busy-once PATH]... [--hang-after N]\n"
                         "               [--follow-address] [--late MS] [--take-silently PATH[,N]]...\n"
                         "  Answers face-terminal requests on 127.0.0.1 (--address: another loopback address,\n"
                         "  127.x.x.x) until interrupted.\n"
                         "  Without --password the terminal starts with no password set; it takes its first\n"
                         "  one from a /setPassWord that gives it as both the old and the new password.\n"
                         "  --busy-once PATH answers the first request on PATH (e.g. /person/create)\n"
                         "  with the terminal's \"device busy\" refusal.\n"
                         "  --hang-after N answers N requests, then freezes: it still takes connections and\n"
                         "  reads requests but never answers.\n"
                         "  --follow-address: a /setNetInfo it takes moves it to the new address (same port) when\n"
                         "  that is a loopback address, as a terminal that takes its new settings at once.\n"
                         "  --take-silently PATH[,N] answers N requests on PATH (default 0), then acts on the next\n"
                         "  one (e.g. /setPassWord,1: the change after the open) but never answers it; later\n"
                         "  requests are answered.\n"
                         "  --late MS answers each request MS milliseconds after reading it (a slow terminal).\n"
                         "  SIGUSR1 prints the persons the terminal holds (id, name, card, face).\n");
    // 2 means a wrong command line, so a script can tell it from 1, the status for an address that
    // cannot be listened on.
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    unsigned port = 0;
    std::string address = "127.0.0.1";
    bool follow = false;
    std::string password;
    std::vector<std::string> busyOnce;
    std::vector<std::string> takeSilently;
    long hangAfter = -1;
    long lateMs = 0;
    for (int i = 1; i < argc; ++i) {
        // An option that takes a value matches only when another argument follows, so a trailing
        // "--port" falls through to Usage(). The two path options also need the value to begin
        // with '/', which catches a forgotten path followed by the next option.
        if (std::strcmp(argv[i], "--address") == 0 && i + 1 < argc)
            address = argv[++i];
        else if (std::strcmp(argv[i], "--follow-address") == 0)
            follow = true;
        else if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc)
            port = unsigned(std::strtoul(argv[++i], nullptr, 10));
        else if (std::strcmp(argv[i], "--password") == 0 && i + 1 < argc)
            password = argv[++i];
        else if (std::strcmp(argv[i], "--busy-once") == 0 && i + 1 < argc && argv[i + 1][0] == '/')
            busyOnce.emplace_back(argv[++i]);
        else if (std::strcmp(argv[i], "--take-silently") == 0 && i + 1 < argc && argv[i + 1][0] == '/')
            takeSilently.emplace_back(argv[++i]);
        else if (std::strcmp(argv[i], "--hang-after") == 0 && i + 1 < argc)
            hangAfter = std::strtol(argv[++i], nullptr, 10);
        else if (std::strcmp(argv[i], "--late") == 0 && i + 1 < argc)
            lateMs = std::strtol(argv[++i], nullptr, 10);
        else
            return Usage();
    }
    // Checked before the narrowing casts below: 65536 would otherwise turn into port 0 as a
    // uint16_t. The delay limit of 600000 ms is ten minutes and fits the cast to int.
    if (port > 65535 || lateMs < 0 || lateMs > 600000)
        return Usage();
    // Everything is set up before Start(), so that even the first request meets the chosen
    // behaviour.
    facesim::FaceTerminalSim terminal(password);
    terminal.SetEcho(true);
    terminal.SetFollowAddress(follow);
    for (const std::string& path : busyOnce)
        terminal.FailNext(path, facesim::kBusyMessage);
    for (const std::string& taken : takeSilently) {
        // "/setPassWord,1" has its comma at 12, giving the path "/setPassWord" and the count 1.
        // Without a comma, find() returns npos, substr() takes the whole text and the count is 0.
        const size_t comma = taken.find(',');
        terminal.TakeSilentlyNext(taken.substr(0, comma),
                                  comma == std::string::npos ? 0 : int(std::strtol(taken.c_str() + comma + 1, nullptr, 10)));
    }
    // The default of -1 means never hang. 0 is a real choice: the terminal then freezes before its
    // first answer.
    if (hangAfter >= 0)
        terminal.StopAnsweringAfter(size_t(hangAfter), facesim::Silence::Hang);
    terminal.SetAnswerDelay(int(lateMs));
    if (!terminal.Start(address, uint16_t(port))) {
        std::fprintf(stderr, "facesim: cannot listen on %s:%u\n", address.c_str(), port);
        return 1;
    }
    // Prints what the terminal reports, not the arguments: without --port the number asked for was
    // 0, which is of no use to a client.
    std::printf("face terminal listening on %s:%u\n", terminal.Address().c_str(), terminal.Port());
    // Output to a pipe is held back in a buffer, so a script waiting for this line would not see
    // it while the program sleeps in pause().
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGUSR1, OnReport);
    while (!stopRequested) {
        ::pause();
        if (reportRequested) {
            // Cleared before the report is made, so that a signal arriving during the printing
            // sets the flag again instead of being wiped out.
            reportRequested = 0;
            const std::string held = terminal.Describe();
            // With no persons this gives "holds nobody"; otherwise the list begins on a line of
            // its own.
            std::printf("holds %s\n%s", held.empty() ? "nobody" : "", held.c_str());
            std::fflush(stdout);
        }
    }
    terminal.Stop();
    return 0;
}
