#pragma once

// The card pane's walks without widgets: a range of new cards, the reports of card reading at a
// controller, and the commands over selected rows (delete, lost, valid again). Lines go to a
// status sink; new and changed cards reach the pane through callbacks, as values.

#include "access/personnel/card/CardRules.h"
#include "access/personnel/frame/RecordWalks.h"

#include <functional>
#include <vector>

namespace card_walks {

// The service's add of a card without an owner (it makes one); its result.
using AddFn = std::function<int(CCardData&)>;
// The service's add of a batch of cards without owners (CardAddBatch): one result per card
// tried, in order; -3501 ends the batch at its card, and so does the stop flag before a card
// after the first (that card and the rest get no result).
using AddBatchFn = std::function<void(std::vector<CCardData>& cards, std::vector<int>& results)>;
// A card just added and the number its row and its log entry name: the number as the issuer
// handed it on or as the range counted it, the card's text for a card read at a controller.
struct AddedCard {
    CCardData card;
    QString numberText;
};
// A card was added: the pane puts its row at the top.
using AddedFn = std::function<void(const AddedCard&)>;
// The cards a batch of a range added, in order (called after each batch that added any).
using AddedBatchFn = std::function<void(const std::vector<AddedCard>&)>;

// Numbers a range hands to the service at a time (one transaction); the stop flag is looked at
// before each number, here before a batch and by the service within it.
constexpr int kRangeBatch = 50;

// "Card N was not added----reason": the reason is "the card number already exists" for -3502,
// else the error's text.
record_frame::StatusLine AddFailedLine(const QString& numberText, int error);
// "Card N was not added----not a card number".
record_frame::StatusLine NotACardLine(const QString& numberText);

// The issuer's entry as typed: its card is added, or a red line says why not. Its result. The
// line names the number as the issuer hands it on: under the decimal format (0) eight digits
// already become the card they name, so the line names the card the list would show.
int AddIssuedCard(quint64 typed, bool eightDigits, int cardFormat, record_frame::StatusSink& sink, const AddFn& add,
                  const AddedFn& added);
// The red line of an entry the issuing run's stop dropped: "Card N was not added----stopped", N
// named as AddIssuedCard names it.
record_frame::StatusLine IssuedCardDroppedLine(quint64 typed, bool eightDigits, int cardFormat);

// Adds the cards start..end (a start above the end adds nothing) in batches of kRangeBatch
// numbers. A failing card is reported and the next one tried; the stop flag (before each
// number), a stop of the service and "no record number left" (-3501, every card would need a
// new owner) end the walk. 0, -53 when stopped, or the last failure.
int runRangeAdd(card_rules::CardRange range, int cardFormat, const std::atomic<int>& stop,
                record_frame::StatusSink& sink, const AddBatchFn& addBatch, const AddedBatchFn& added);

// One report of card reading at a controller (CardReadReport codes in CardState).
void onCardReadReport(const CCardData& report, int cardFormat, record_frame::StatusSink& sink, const AddedFn& added);
// The last line of card reading from CardRead's result: a stop is the normal end.
record_frame::StatusLine cardReadEndLine(int result);

// The commands over the selected rows.
enum class RowCommand { Delete, ReportLost, CancelLost };

// The walk's texts of a command (start, item done/failed, summary, done, log).
record_frame::TextIds RowCommandIds(RowCommand command);
// Whether the command takes a row of this card (Report Lost skips lost cards, Cancel Lost takes
// only them).
bool RowCommandTakes(RowCommand command, const CCardData& card);
// The card after the command succeeded (a delete: unchanged, the row goes).
CCardData AfterRowCommand(RowCommand command, CCardData card);

} // namespace card_walks
