/*
 * Runs the card pane's longer jobs and turns every outcome into a status line or a callback, so
 * nothing here touches a list row. An issuer's entry or a range first passes the card rules;
 * numbers that name no card get a red line and never reach the service. Cards that pass go to the
 * add callback, and those it took go on to the added callback together with the text their row and
 * log entry name. Row commands are split into three questions: which texts to use, whether a card
 * is taken, and what the card looks like afterwards.
 */
#include "access/personnel/card/CardWalks.h"

#include "access/personnel/card/CardNumber.h"
#include "core/ErrorMessage.h"
#include "core/Language.h"

#include <algorithm>

using namespace record_frame;
using card_rules::kCardSection;

namespace card_walks {

namespace {

TextRef CardText(unsigned id)
{
    return {1, kCardSection, id};
}

StatusLine FailedLine(const QString& numberText, const QString& reason)
{
    StatusLine line{CardText(40), numberText, 0, kRed};
    line.second = reason;
    return line;
}

// The owner is cleared before the add, and the card is copied for the callback only after it, so
// whatever the add wrote into the card reaches the new row.
int AddOne(CCardData& card, const QString& numberText, StatusSink& sink, const AddFn& add, const AddedFn& added)
{
    card.EmployeeID = -1;
    const int r = add(card);
    if (r < 0)
        sink.line(AddFailedLine(numberText, r));
    else
        added({card, numberText});
    return r;
}

} // namespace

StatusLine AddFailedLine(const QString& numberText, int error)
{
    // A refused record has its own text here because for a card it means a number that already
    // exists; other errors take the general message.
    const QString reason = error == kRefusedRecord ? LangText(0, 2, 6) : HarbixGetErrorMessage(error);
    return FailedLine(numberText, reason);
}

StatusLine NotACardLine(const QString& numberText)
{
    return FailedLine(numberText, LangText(1, kCardSection, 44));
}

namespace {

// The number a line names for the issuer's entry: as the issuer handed it on, or under the
// decimal format (0) the card eight digits name. The card rule's result: negative when the entry
// names no card.
int IssuedNumber(quint64 typed, bool eightDigits, int cardFormat, quint64& number, QString& numberText)
{
    const int r = card_rules::IssuedCard(typed, eightDigits, cardFormat, number);
    // Under format 0 the entry 00704321 is named 463073, the number the list shows. Under format 1
    // it is named 704321, since QString::number drops the leading zeros. A refused entry is named
    // as typed, because it has no card to name.
    numberText = QString::number(r >= 0 && eightDigits && cardFormat == 0 ? number : typed);
    return r;
}

} // namespace

StatusLine IssuedCardDroppedLine(quint64 typed, bool eightDigits, int cardFormat)
{
    quint64 number = 0;
    QString numberText;
    // The result is ignored on purpose: a dropped entry is reported as stopped even when it names
    // no card.
    IssuedNumber(typed, eightDigits, cardFormat, number, numberText);
    return AddFailedLine(numberText, kStopped);
}

int AddIssuedCard(quint64 typed, bool eightDigits, int cardFormat, StatusSink& sink, const AddFn& add,
                  const AddedFn& added)
{
    quint64 number = 0;
    QString numberText;
    if (const int r = IssuedNumber(typed, eightDigits, cardFormat, number, numberText); r < 0) {
        sink.line(NotACardLine(numberText));
        return r;
    }
    CCardData card;
    card.CardNumber = qint64(number);
    return AddOne(card, numberText, sink, add, added);
}

namespace {

// One number of a range batch: its card, or none when it names no card.
struct RangeEntry {
    quint64 typed = 0;
    int card = -1; // index into the batch's cards
    int error = 0; // why it names no card
};

} // namespace

// Each round gathers up to kRangeBatch numbers, adds their cards in one call, then reports in
// number order. A range of 1..120 makes rounds of 50, 50 and 20. The red lines of a round come
// before its added cards are handed over. A stop outranks earlier failures in both the last line
// and the result.
int runRangeAdd(card_rules::CardRange range, int cardFormat, const std::atomic<int>& stop, StatusSink& sink,
                const AddBatchFn& addBatch, const AddedBatchFn& added)
{
    sink.toTop();
    sink.line({CardText(38), {}, 0, kBlack});
    bool stopped = false;
    bool failed = false;
    bool ended = false;
    int last = 0;
    // Numbers beyond the last card name none: the walk ends there.
    const quint64 end = std::min(range.end, card_number::kLastCard);
    // The capped end also lets the loop finish: against the largest quint64, v <= end could never
    // become false. Numbers cut off by the cap get no line and do not count as failures.
    quint64 v = range.start;
    std::vector<RangeEntry> entries;
    std::vector<CCardData> cards;
    std::vector<int> results;
    std::vector<AddedCard> addedCards;
    while (v <= end && !ended) {
        if (StopAsked(stop)) {
            stopped = true;
            break;
        }
        entries.clear();
        cards.clear();
        // The batch is measured in numbers, not cards, so a stretch of numbers that name no card
        // still comes back to the stop flag after fifty of them.
        for (; v <= end && entries.size() < size_t(kRangeBatch); ++v) {
            RangeEntry entry{v};
            quint64 number = 0;
            // A number without a card keeps its entry with card = -1, so its red line appears in
            // its place among the others. Under a facility format 65536 is such a number: its last
            // five digits exceed 65535.
            if ((entry.error = card_rules::RangeCard(v, cardFormat, number)) >= 0) {
                entry.card = int(cards.size());
                cards.emplace_back().CardNumber = qint64(number);
            }
            entries.push_back(entry);
        }
        results.clear();
        addedCards.clear();
        if (!cards.empty())
            addBatch(cards, results);
        // Each number's outcome in order, up to the first card the batch did not try: it saw the
        // stop flag there.
        for (const RangeEntry& entry : entries) {
            QString numberText = QString::number(entry.typed);
            if (entry.card < 0) {
                sink.line(NotACardLine(numberText));
                failed = true;
                last = entry.error;
                continue;
            }
            // Results match cards by index, so a shorter list marks where the batch stopped. With
            // 50 cards and 20 results, the card at index 20 ends the walk without a line of its
            // own.
            if (size_t(entry.card) >= results.size()) {
                stopped = true;
                ended = true;
                break;
            }
            const int result = results[size_t(entry.card)];
            if (result >= 0) {
                // The card is copied after the batch call, so it carries what the service wrote
                // into it.
                addedCards.push_back({cards[size_t(entry.card)], std::move(numberText)});
                continue;
            }
            sink.line(AddFailedLine(numberText, result));
            failed = true;
            last = result;
            // Unlike a card left untried, this one has a result and has just received its red
            // line; it then ends the walk as a stop does.
            if (result == kStopped) {
                stopped = true;
                ended = true;
                break;
            }
        }
        // Leaving the entry loop by break still arrives here, so cards added before a stop get
        // their rows.
        if (!addedCards.empty())
            added(addedCards);
    }
    if (stopped)
        sink.line({kStoppedText, {}, 0, kRed});
    else if (failed)
        sink.line({CardText(41), {}, 0, kRed});
    else
        sink.line({CardText(39), {}, 0, kBlack});
    return stopped ? kStopped : (failed ? last : 0);
}

// The reading reuses the card record for its reports: CardState holds the report code, and AddNum
// holds the error where a card was not added or the reading failed.
void onCardReadReport(const CCardData& report, int cardFormat, StatusSink& sink, const AddedFn& added)
{
    const QString numberText = card_number::FormatCardNumber(quint64(report.CardNumber), cardFormat);
    switch (report.CardState) {
    case CardReadReport::Started:
        sink.line({CardText(45), {}, 0, kBlack});
        break;
    case CardReadReport::Added: {
        // The report code must not stay in the copy, or the new row would take it for a card
        // state; 0 makes the card valid.
        CCardData card = report;
        card.CardState = 0;
        added({card, numberText});
        break;
    }
    case CardReadReport::OutOfRange:
        sink.line(NotACardLine(numberText));
        break;
    case CardReadReport::NotAdded:
        sink.line(AddFailedLine(numberText, report.AddNum));
        break;
    case CardReadReport::ReadFailed:
        // No text and no number, only the error code, as this failure belongs to no card.
        sink.line({TextRef{}, {}, report.AddNum, kRed});
        break;
    default:
        break;
    }
}

StatusLine cardReadEndLine(int result)
{
    if (result >= 0 || result == kStopped)
        return {CardText(47), {}, 0, kBlack};
    return {CardText(46), {}, result, kRed};
}

TextIds RowCommandIds(RowCommand command)
{
    TextIds ids;
    ids.section = kCardSection;
    // start, done, summary, item done, item failed, log
    struct Ids {
        unsigned begin, done, anyFailed, itemDone, itemFailed, log;
    };
    // The rows are indexed by the value of RowCommand, so their order must follow Delete,
    // ReportLost, CancelLost. Within a row the done text comes before the failed one, although its
    // id is the higher: 32 before 31 for a delete.
    static constexpr Ids kIds[] = {{28, 29, 30, 32, 31, 41}, {23, 24, 27, 25, 26, 42}, {33, 34, 35, 37, 36, 43}};
    const Ids& c = kIds[int(command)];
    ids.begin = c.begin;
    ids.done = c.done;
    ids.anyFailed = c.anyFailed;
    ids.itemDone = c.itemDone;
    ids.itemFailed = c.itemFailed;
    ids.logChanged = c.log;
    return ids;
}

bool RowCommandTakes(RowCommand command, const CCardData& card)
{
    // An owned card is never a lost one here, whatever its state, so Report Lost takes it and
    // Cancel Lost does not.
    const bool lostFree = card.EmployeeID < 0 && card.CardState != 0;
    switch (command) {
    case RowCommand::ReportLost: return !lostFree;
    case RowCommand::CancelLost: return lostFree;
    default: return true;
    }
}

// Reporting a card lost also takes it from its owner. The result has no owner and state 1, which
// is just what RowCommandTakes accepts for Cancel Lost; that command then sets the state back to
// 0.
CCardData AfterRowCommand(RowCommand command, CCardData card)
{
    if (command == RowCommand::Delete)
        return card;
    card.EmployeeID = -1;
    card.EmployeeName.clear();
    card.CardState = command == RowCommand::ReportLost ? 1 : 0;
    return card;
}

} // namespace card_walks
