// The card pane's walks over a scripted card service: ranges, the issuer's entries, the reports
// of card reading and which rows each row command takes.
#include "access/personnel/card/CardNumber.h"
#include "access/personnel/card/CardWalks.h"
#include "access/personnel/face/tests/FaceTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace card_walks;
using namespace record_frame;
using facetest::WalkSink;

// CardAdd with scripted results by card; every call is kept.
struct ScriptedAdd {
    // A card without an entry here is added with result 0, so a case lists only its failures.
    std::map<qint64, int> results;
    std::vector<qint64> calls;
    // Filled by the added callbacks, not by the add itself. Comparing it with calls shows which
    // tried cards the walk reported as added.
    std::vector<qint64> added;
    std::vector<size_t> batches; // the size of each batch asked for
    // Points at the test's own stop flag, which must outlive this object's use; null means no stop
    // is raised.
    std::atomic<int>* stopOnCall = nullptr;

    // On success it writes an owner name into the caller's card, as a mark that AddedBatch looks
    // for later. A walk that passed on its own copy from before the call would lose that name.
    int AddOne(CCardData& card)
    {
        calls.push_back(card.CardNumber);
        EXPECT_EQ(card.EmployeeID, -1) << "a new card asks for a new owner";
        if (stopOnCall)
            *stopOnCall = 1;
        const auto it = results.find(card.CardNumber);
        const int r = it == results.end() ? 0 : it->second;
        if (r >= 0)
            card.EmployeeName = QStringLiteral("owner of %1").arg(card.CardNumber);
        return r;
    }
    AddFn Add()
    {
        // The callbacks hold a pointer to this object, so it has to stay in place for as long as
        // the walk may call them.
        return [this](CCardData& card) { return AddOne(card); };
    }
    AddedFn Added()
    {
        return [this](const AddedCard& a) { added.push_back(a.card.CardNumber); };
    }
    // The batch form, as the service runs it: a stopped service tries no more, and the stop flag is looked at before each card after the first.
    AddBatchFn AddBatch()
    {
        // Pushes one result for each card tried, in order, so out can end shorter than cards. The
        // walk has to take the cards past its end as untried, neither added nor failed.
        return [this](std::vector<CCardData>& cards, std::vector<int>& out) {
            batches.push_back(cards.size());
            for (CCardData& card : cards) {
                // Comparing addresses singles out the first card, which is tried even when the
                // flag is already set.
                if (&card != &cards.front() && stopOnCall && StopAsked(*stopOnCall))
                    break;
                out.push_back(AddOne(card));
                // The stop result is pushed before the loop ends, so the walk sees kStopped as the
                // result of the card that met it.
                if (out.back() == kStopped)
                    break;
            }
        };
    }
    AddedBatchFn AddedBatch()
    {
        return [this](const std::vector<AddedCard>& cards) {
            for (const AddedCard& a : cards) {
                EXPECT_TRUE(a.card.EmployeeName.startsWith(QStringLiteral("owner of"))) << "the card as the service left it";
                added.push_back(a.card.CardNumber);
            }
        };
    }
};

// Checks the lines of a range walk along with its calls: 38 opens it, a 40 follows for each number
// that fails, and the last line is 39 after a clean walk, 41 after failures or 50 after a stop.
TEST(CardRangeWalk, AddsEachNumberAndEndsWithItsLine)
{
    struct Case {
        const char* label;
        card_rules::CardRange range;
        std::map<qint64, int> results;
        std::vector<qint64> calls;
        std::vector<qint64> added;
        std::vector<unsigned> ids;
        std::vector<uint32_t> colours;
        int result;
    };
    // In the fourth case 10 and 14 are added while 11, 12 and 13 fail, giving three lines of 40
    // before the closing 41, and the result is the error of 13, the last to fail. In the last case
    // the service itself returns kStopped for card 10, so that card gets a 40 before the 50.
    const Case cases[] = {
        {"start above end adds nothing", {5, 3}, {}, {}, {}, {38, 39}, {kBlack, kBlack}, 0},
        {"three numbers", {10, 12}, {}, {10, 11, 12}, {10, 11, 12}, {38, 39}, {kBlack, kBlack}, 0},
        {"a stored card is reported, the rest added", {10, 12}, {{11, kRefusedRecord}}, {10, 11, 12}, {10, 12},
         {38, 40, 41}, {kBlack, kRed, kRed}, kRefusedRecord},
        {"no record number left is told for each number, and the walk goes on", {10, 14},
         {{11, -3501}, {12, -3501}, {13, kRefusedRecord}}, {10, 11, 12, 13, 14}, {10, 14}, {38, 40, 40, 40, 41},
         {kBlack, kRed, kRed, kRed, kRed}, kRefusedRecord},
        {"a stop of the service ends it as stopped", {10, 14}, {{10, kStopped}}, {10}, {}, {38, 40, 50},
         {kBlack, kRed, kRed}, kStopped},
    };
    for (const Case& c : cases) {
        ScriptedAdd service;
        service.results = c.results;
        WalkSink sink;
        std::atomic<int> stop{0};
        // The 0 after the range is the card format, under which each number is the card itself.
        EXPECT_EQ(runRangeAdd(c.range, 0, stop, sink, service.AddBatch(), service.AddedBatch()), c.result) << c.label;
        EXPECT_EQ(service.calls, c.calls) << c.label;
        EXPECT_EQ(service.added, c.added) << c.label;
        EXPECT_EQ(sink.Ids(), c.ids) << c.label;
        EXPECT_EQ(sink.Colours(), c.colours) << c.label;
    }
}

// Runs a full walk first and a stopped one second. The order matters because both use the same
// flag, and it stays at 1 once the second walk has raised it.
TEST(CardRangeWalk, GoesInBatchesAndTheStopFlagEndsItBeforeTheNextNumber)
{
    ScriptedAdd service;
    WalkSink sink;
    std::atomic<int> stop{0};
    const size_t batch = kRangeBatch;
    EXPECT_EQ(runRangeAdd({1, 2 * batch + 20}, 0, stop, sink, service.AddBatch(), service.AddedBatch()), 0);
    // The range holds 2 * batch + 20 numbers, so two full batches leave a last one of 20.
    EXPECT_EQ(service.batches, (std::vector<size_t>{batch, batch, 20}));
    EXPECT_EQ(service.added.size(), 2 * batch + 20);
    // The range starts at 1, so the last card's number equals the count of cards added. The cast
    // matches the signed type kept in added.
    EXPECT_EQ(service.added.back(), qint64(2 * batch + 20));

    // Stop while the first card is added: the second is not tried.
    ScriptedAdd stopping;
    // The walk and the scripted service look at the same flag. The first card raises it, the batch
    // ends before the second, and one result comes back for the cards handed over.
    stopping.stopOnCall = &stop;
    WalkSink stopped;
    EXPECT_EQ(runRangeAdd({1, 1000}, 0, stop, stopped, stopping.AddBatch(), stopping.AddedBatch()), kStopped);
    EXPECT_EQ(stopping.calls, std::vector<qint64>{1});
    EXPECT_EQ(stopping.added, std::vector<qint64>{1}) << "the card added is shown";
    EXPECT_EQ(stopped.Ids(), (std::vector<unsigned>{38, kStoppedText.stringId})) << "no number is reported as failed";
    EXPECT_EQ(stopped.lines.back().text, kStoppedText);
}

// Guards the upper edge: the walk has to finish on kLastCard itself and must not step to the
// number after it.
TEST(CardRangeWalk, TheLastCardEndsTheRange)
{
    ScriptedAdd service;
    WalkSink sink;
    std::atomic<int> stop{0};
    const quint64 last = card_number::kLastCard;
    EXPECT_EQ(runRangeAdd({last - 1, last}, 0, stop, sink, service.AddBatch(), service.AddedBatch()), 0);
    EXPECT_EQ(service.calls.size(), 2u);
}

TEST(CardRangeWalk, TheFacilityFormatConvertsEachNumber)
{
    ScriptedAdd service;
    WalkSink sink;
    std::atomic<int> stop{0};
    // 765535 splits into 7 and 65535, the highest number part, and is card 524287. The next number
    // has a part of 65536 and is refused, so the result is negative.
    EXPECT_LT(runRangeAdd({765535, 765536}, 1, stop, sink, service.AddBatch(), service.AddedBatch()), 0);
    // The refused number never reaches the service; the conversion turns it down first.
    EXPECT_EQ(service.calls, (std::vector<qint64>{7 * 65536 + 65535}));
    // Start, refusal and end. ASSERT is used because the next check indexes into the lines.
    ASSERT_EQ(sink.lines.size(), 3u);
    EXPECT_EQ(sink.lines[1].name, QStringLiteral("765536")) << "the refused number as typed";
}

TEST(CardIssuerEntry, AddsTheCardOrSaysWhyNot)
{
    struct Case {
        const char* label;
        quint64 typed;
        bool eight;
        int format;
        int addResult;
        std::vector<qint64> calls;
        bool added;
        QString lineName;   // empty: no line
    };
    // 4500321 typed as eight digits is facility 45 and number 321, so the card is 45 * 65536 + 321
    // = 2949441. 12399999 has a number part of 99999 and is refused before any call, so its line
    // can only name what was typed.
    const Case cases[] = {
        {"plain number", 1234567890, false, 0, 0, {1234567890}, true, {}},
        {"eight digits", 4500321, true, 0, 0, {45 * 65536 + 321}, true, {}},
        {"eight digits, facility format", 4500321, true, 1, 0, {45 * 65536 + 321}, true, {}},
        // Another non-zero format shows the facility form but takes typed digits as the number.
        {"eight digits, format 2", 4500321, true, 2, 0, {4500321}, true, {}},
        {"zero", 0, false, 0, 0, {}, false, QStringLiteral("0")},
        {"stored already", 99, false, 0, kRefusedRecord, {99}, false, QStringLiteral("99")},
        // Under the decimal format the issuer hands on the card eight digits name: the line
        // names the card as the list shows it.
        {"eight digits stored already", 4500321, true, 0, kRefusedRecord, {45 * 65536 + 321}, false,
         QString::number(45 * 65536 + 321)},
        {"eight digits stored already, facility format", 4500321, true, 1, kRefusedRecord, {45 * 65536 + 321}, false,
         QStringLiteral("4500321")},
        {"eight digits naming no card", 12399999, true, 0, 0, {}, false, QStringLiteral("12399999")},
    };
    for (const Case& c : cases) {
        ScriptedAdd service;
        // A case without calls expects a refusal before the service is reached, so there is no
        // card to script a result for, and front() on an empty vector would be undefined.
        if (!c.calls.empty())
            service.results[c.calls.front()] = c.addResult;
        WalkSink sink;
        AddIssuedCard(c.typed, c.eight, c.format, sink, service.Add(), service.Added());
        EXPECT_EQ(service.calls, c.calls) << c.label;
        EXPECT_EQ(!service.added.empty(), c.added) << c.label;
        // An empty name stands for success, where a line of any kind would be wrong.
        if (c.lineName.isEmpty()) {
            EXPECT_TRUE(sink.lines.empty()) << c.label;
        } else {
            ASSERT_EQ(sink.lines.size(), 1u) << c.label;
            EXPECT_EQ(sink.lines[0].text.stringId, 40u) << c.label;
            EXPECT_EQ(sink.lines[0].name, c.lineName) << c.label;
            EXPECT_EQ(sink.lines[0].colour, kRed) << c.label;
        }
    }
}

// Feeds single reports of a card reader run through the handler, then checks the line that closes
// the run.
TEST(CardReadReports, EachCodeGivesItsRowOrLine)
{
    struct Case {
        quint8 code;
        qint64 card;
        int error;
        int format;
        bool added;
        TextRef text;
        QString name;   // the number text the line names
    };
    // Under format 1 the card is split in binary: 0xFFFFFFFFFF has 0xFFFFFF = 16777215 above its
    // low 16 bits and 65535 in them. Card 77 has nothing above them, hence 000 00077. ReadFailed
    // expects an empty text because its line carries the error code instead.
    const Case cases[] = {
        {CardReadReport::Started, -1, 0, 0, false, {1, card_rules::kCardSection, 45}, {}},
        {CardReadReport::Added, 77, 0, 0, true, {}, {}},
        {CardReadReport::OutOfRange, 0, 0, 0, false, {1, card_rules::kCardSection, 40}, QStringLiteral("0")},
        {CardReadReport::NotAdded, 77, kRefusedRecord, 0, false, {1, card_rules::kCardSection, 40}, QStringLiteral("77")},
        {CardReadReport::ReadFailed, -1, -104, 0, false, {}, {}},
        // Both lines name the card as the lists show it, also a number that is no card.
        {CardReadReport::OutOfRange, 0xFF'FFFF'FFFF, 0, 1, false, {1, card_rules::kCardSection, 40},
         QStringLiteral("16777215 65535")},
        {CardReadReport::NotAdded, 77, kRefusedRecord, 1, false, {1, card_rules::kCardSection, 40},
         QStringLiteral("000 00077")},
    };
    for (const Case& c : cases) {
        CCardData report;
        // A report travels in a card record: CardState holds the report code and AddNum the error,
        // not the values a stored card has there.
        report.CardState = c.code;
        report.CardNumber = c.card;
        report.AddNum = c.error;
        WalkSink sink;
        bool added = false;
        onCardReadReport(report, c.format, sink, [&](const AddedCard& a) {
            added = true;
            // The field arrived holding the report code, so the handler must hand the card on with
            // the state of a valid card.
            EXPECT_EQ(a.card.CardState, 0) << "a new card is valid";
        });
        EXPECT_EQ(added, c.added) << int(c.code);
        if (c.added) {
            EXPECT_TRUE(sink.lines.empty());
            // An added card writes no line, so the checks below, which read the first line, do not
            // apply to it.
            continue;
        }
        ASSERT_EQ(sink.lines.size(), 1u) << int(c.code);
        EXPECT_EQ(sink.lines[0].text, c.text) << int(c.code);
        EXPECT_EQ(sink.lines[0].name, c.name) << int(c.code) << " under format " << c.format;
        if (c.code == CardReadReport::ReadFailed) {
            EXPECT_EQ(sink.lines[0].error, c.error);
        }
    }
    EXPECT_EQ(cardReadEndLine(0).text.stringId, 47u);
    // kStopped closes the run with the same text as 0; another error such as -104 gets text 46 and
    // is kept in the line.
    EXPECT_EQ(cardReadEndLine(kStopped).text.stringId, 47u) << "a stop is the normal end";
    EXPECT_EQ(cardReadEndLine(-104).text.stringId, 46u);
    EXPECT_EQ(cardReadEndLine(-104).error, -104);
}

// Checks the two halves of a row command: which rows it takes, and what a taken row looks like
// afterwards.
TEST(CardRowCommands, WhichRowsEachTakesAndWhatTheyBecome)
{
    CCardData owned;
    owned.EmployeeID = 4;
    owned.EmployeeName = QStringLiteral("Ann");
    CCardData freeValid;
    CCardData freeLost;
    // 1 marks a lost card. The default record above has no owner and is not lost.
    freeLost.CardState = 1;
    struct Case {
        RowCommand command;
        bool owned, freeValid, freeLost;
    };
    // Delete takes all three rows, while the other two split them by state: ReportLost takes the
    // cards not yet lost, with or without an owner, and CancelLost only the lost one.
    const Case cases[] = {
        {RowCommand::Delete, true, true, true},
        {RowCommand::ReportLost, true, true, false},
        {RowCommand::CancelLost, false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RowCommandTakes(c.command, owned), c.owned);
        EXPECT_EQ(RowCommandTakes(c.command, freeValid), c.freeValid);
        EXPECT_EQ(RowCommandTakes(c.command, freeLost), c.freeLost);
    }
    const CCardData lost = AfterRowCommand(RowCommand::ReportLost, owned);
    // Reporting a card lost also takes it from its owner: the id goes back to -1 and the name is
    // cleared along with the change of state.
    EXPECT_EQ(lost.EmployeeID, -1);
    EXPECT_TRUE(lost.EmployeeName.isEmpty());
    EXPECT_EQ(lost.CardState, 1);
    EXPECT_EQ(AfterRowCommand(RowCommand::CancelLost, lost).CardState, 0);
}

} // namespace
