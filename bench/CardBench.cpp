// card_bench: the card site's two long operations over a fresh database, as the card pane runs
// them on its worker: one page of 500 cards among 100,000 (goal under 100 ms) and a range of
// 5,000 new cards, each with its new owner (goal under 10 s).
//   card_bench [--cards N] [--page-size N] [--range N]
#include "access/personnel/card/CardWalks.h"
#include "access/service/AcServer.h"
#include "core/ProgramFolder.h"
#include "core/PropertiesManager.h"
#include "core/db/DataBase.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

using Clock = std::chrono::steady_clock;

// The goals only choose the word met or missed in the printed lines; the exit code ignores them.
constexpr double kPageGoalMs = 100.0;
constexpr double kRangeGoalSeconds = 10.0;

// Drops every status line and log entry of the range walk, so the measured time holds no display
// work.
class NoLines : public record_frame::StatusSink {
public:
    void toTop() override {}
    void line(const record_frame::StatusLine&) override {}
    void operatorLog(const record_frame::TextRef&, const QString&) override {}
};

// Stores cards 1000001 to 1000000 + cards in one transaction, which spares a commit per row. The
// first failing insert ends the loop and the function returns false before TransCommit, so main
// stops instead of timing a partial list.
bool FillCards(int cards)
{
    CDataBase db;
    if (db.Open(QStringLiteral("Property2.mdb"), 1, DbKind::SystemFile) < 0 || db.TransBegin() < 0)
        return false;
    int r = 0;
    for (int i = 1; i <= cards && r >= 0; ++i)
        r = db.Excute(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, CardState, AddTime, AddNum) "
                                     "VALUES (?, 0, 0, '2026-12-01 08:00:00', ?)"),
                      {1000000 + i, i});
    return r >= 0 && db.TransCommit() >= 0;
}

// Row callback for CardList; context is the caller's int, raised once per call. The calls come to
// one more than the cards listed, which is why main prints rows - 1.
int CountRow(void* context, CCardData&)
{
    ++*static_cast<int*>(context);
    return 0;
}

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int cards = 100000;
    int pageSize = 500;
    int range = 5000;
    for (int i = 1; i < argc; ++i) {
        int* target = std::strcmp(argv[i], "--cards") == 0       ? &cards
                      : std::strcmp(argv[i], "--page-size") == 0 ? &pageSize
                      : std::strcmp(argv[i], "--range") == 0     ? &range
                                                                 : nullptr;
        // An unknown word, or a known option standing last without a value, ends in the usage
        // text, with exit code 0 for --help and 2 otherwise.
        if (target && i + 1 < argc) {
            *target = std::atoi(argv[++i]);
        } else {
            std::printf("card_bench [--cards N] [--page-size N] [--range N]: a card page and a range of new cards\n");
            return std::strcmp(argv[i], "--help") == 0 ? 0 : 2;
        }
    }
    QTemporaryDir folder;
    SetProgramFolder(folder.path());
    g_property.Initialize(folder.filePath(QStringLiteral("profile.xml")));
    if (!FillCards(cards)) {
        std::fprintf(stderr, "card_bench: the database could not be filled\n");
        return 1;
    }

    // Shared by both servers and the range walk, and left at 0 here, so nothing asks either
    // operation to stop early.
    std::atomic<int> stop{0};
    // A page in the middle of the list.
    const int page = cards / pageSize / 2 + 1;
    int rows = 0;
    auto start = Clock::now();
    // With the defaults the page asked for is 100000 / 500 / 2 + 1 = 101, out of 200.
    const int listed = CAcServer(&stop).CardList(page, pageSize, CardKind::All, &CountRow, &rows);
    const double pageMs = Seconds(start) * 1000.0;
    std::printf("page %d of %d cards, %d rows, result %d: %.1f ms (goal under %.0f ms: %s)\n", page, cards, rows - 1,
                listed, pageMs, kPageGoalMs, pageMs < kPageGoalMs ? "met" : "missed");

    NoLines sink;
    CAcServer server(&stop);
    int added = 0;
    start = Clock::now();
    // The first callback stores a batch, the second counts the cards handed to it. The range
    // starts at 1 and the filled cards at 1000001, so 5,000 new numbers meet no stored one.
    const int ranged = card_walks::runRangeAdd(
        {1, quint64(range)}, 0, stop, sink,
        [&](std::vector<CCardData>& batch, std::vector<int>& results) { server.CardAddBatch(batch, results); },
        [&](const std::vector<CCardData>& batch) { added += int(batch.size()); });
    const double rangeSeconds = Seconds(start);
    std::printf("range of %d cards, %d added, result %d: %.2f s (goal under %.0f s: %s)\n", range, added, ranged,
                rangeSeconds, kRangeGoalSeconds, rangeSeconds < kRangeGoalSeconds ? "met" : "missed");
    // A missed goal still exits with 0; only a failed call or a count of added cards that differs
    // from the range gives 1.
    return listed < 0 || ranged < 0 || added != range ? 1 : 0;
}
