/*
 * Runs the pane that lists cards, adds them from a controller, a typed range or an issuer, and
 * deletes them or changes their lost state. Listing, reading, range adding and row commands do
 * their server work in a worker and hand list changes to the user-interface thread through
 * RunOnUiThread. Issuing differs: its worker only waits for a stop, while the key filter delivers
 * entries to IssueCard, which calls the server itself. The slot's stop flag is shared by all these
 * runs, and the filter is dropped when the worker is deleted.
 */
#include "access/personnel/card/CardPane.h"

#include "access/config/dialogs/DlgSelCtrl.h"
#include "access/personnel/card/CardDialogs.h"
#include "access/personnel/card/CardNumber.h"
#include "access/service/AcServer.h"
#include "core/Language.h"
#include "core/OperatorLog.h"
#include "core/TextFormat.h"
#include "core/VersionControl.h"
#include "core/db/DataBase.h"
#include "ui/ExMessageBox.h"
#include "ui/FrameworkMessages.h"

#include <chrono>
#include <thread>

using namespace record_frame;
using namespace card_rules;
using card_walks::AddedCard;
using card_walks::RowCommand;

namespace {

// Bounds how long the issuing worker sleeps before it looks at the stop flag again.
constexpr auto kIssuerWaitSlice = std::chrono::milliseconds(50);

RecordPaneSpec CardPaneSpec()
{
    RecordPaneSpec spec;
    spec.section = kCardSection;
    spec.menuSection = kCardMenuSection;
    spec.toolTipSection = int(kCardSection);
    spec.helpTopic = CAcDockCardPane::kHelpTopic;
    spec.listRowHelpTopic = CAcDockCardPane::kRowHelpTopic;
    spec.newRecordText = {-1, 0, 0};
    spec.deleteQuestion = {-1, 0, 0};
    spec.menu = {{32785, "Select All"},  {32786, "Invert Select"},           {0, ""},
                 {32787, "Add Card by Controller"}, {32788, "Add Card by Distributor"}, {32789, "Add Card"},
                 {0, ""},            {32795, "Delete Card"},             {0, ""},
                 {32790, "Report Lost"}, {32791, "Cancel Lost"}};
    spec.paged = true;
    spec.pageSize = {QStringLiteral("AcCardEdit"), kPageSizeCap};
    spec.columns = {{{1, kCardSection, 1}, 90}, {{1, kCardSection, 2}, 180}, {{1, kCardSection, 3}, 60},
                    {{1, kCardSection, 4}, 180}};
    // Deleting goes through this pane's own kCmdDeleteCard and StartRowCommand instead.
    spec.deleteCommand = false;
    spec.listTexts = TextIds{kCardSection, 20, 21, 22};
    return spec;
}

CDataService::CardChange ServiceChange(RowCommand command)
{
    switch (command) {
    case RowCommand::Delete: return CDataService::CardChange::Delete;
    case RowCommand::ReportLost: return CDataService::CardChange::Lost;
    case RowCommand::CancelLost: return CDataService::CardChange::Valid;
    }
    // Reached only by a value outside the three enumerators.
    return CDataService::CardChange::Valid;
}

} // namespace

// A command over the selected rows; each row's card is its record's, never its text.
class CAcDockCardPane::RowTarget : public CommandWalkTarget {
public:
    // Card and text are copies, so the walk can name and change cards without touching the tree.
    // The item pointer is used only in afterRows, on the user-interface thread.
    struct Row {
        QTreeWidgetItem* item;
        CCardData card;
        QString text;
    };

    // Reads the selection and must therefore be built on the user-interface thread. Rows without a
    // record, or whose card the command does not take, are left out, so count() can be lower than
    // the number of selected rows.
    RowTarget(CAcDockCardPane& pane, RowCommand command) : m_pane(pane), m_command(command), m_stop(pane.Slot().stopFlag())
    {
        for (QTreeWidgetItem* item : pane.Selection())
            if (const CCardData* card = pane.RecordOf(item); card && card_walks::RowCommandTakes(command, *card))
                m_rows.push_back({item, *card, item->text(0)});
    }

    int count() const override { return int(m_rows.size()); }
    QString name(int index) const override { return m_rows[size_t(index)].text; }
    int run(int index) override
    {
        // A single row takes the batch path with a go-on function that never stops it; front()
        // relies on the batch giving one result for its one card.
        std::vector<int> results;
        runRows({index}, results, [] { return true; });
        return results.front();
    }
    int batchSize() const override { return kWalkBatch; }
    void runRows(const std::vector<int>& indices, std::vector<int>& results, const GoOnFn& goOn) override
    {
        // Cards are listed in the order of indices, because afterRows pairs results[k] with
        // indices[k].
        std::vector<qint64> cards;
        cards.reserve(indices.size());
        for (int index : indices)
            cards.push_back(m_rows[size_t(index)].card.CardNumber);
        CAcServer(m_stop).CardChangeBatch(ServiceChange(m_command), cards, results, goOn);
    }
    // The rows of the cards done go, or show their new state, in one call.
    void afterRows(const std::vector<int>& indices, const std::vector<int>& results) override
    {
        // The lambda captures locals by reference, so it relies on RunOnUiThread returning only
        // after it has run.
        RunOnUiThread(&m_pane, [&] {
            std::vector<QTreeWidgetItem*> gone;
            // Bounded by results, not indices: rows for which no result came back stay as they
            // were.
            for (size_t k = 0; k < results.size(); ++k) {
                // A card the server refused keeps its row unchanged.
                if (results[k] < 0)
                    continue;
                const Row& row = m_rows[size_t(indices[k])];
                if (m_command == RowCommand::Delete) {
                    // Only collected here; the items are removed after the loop.
                    gone.push_back(row.item);
                } else {
                    // The owner and the state change; the number stays as the row showed it.
                    m_pane.StoreRecord(row.item, card_walks::AfterRowCommand(m_command, row.card));
                    row.item->setText(0, row.text);
                }
            }
            m_pane.RemoveItems(gone);
        });
    }

private:
    CAcDockCardPane& m_pane;
    RowCommand m_command;
    std::atomic<int>* m_stop;
    std::vector<Row> m_rows;
};

CAcDockCardPane::CAcDockCardPane() : RecordPane(CardPaneSpec())
{
    AddCommand(kCmdAddByController, [this] { AddByController(); });
    AddCommand(kCmdAddByIssuer, [this] { AddByIssuer(); });
    AddCommand(kCmdAddRange, [this] { AddRange(); });
    AddCommand(kCmdDeleteCard, [this] { StartRowCommand(RowCommand::Delete); });
    AddCommand(kCmdReportLost, [this] { StartRowCommand(RowCommand::ReportLost); });
    AddCommand(kCmdCancelLost, [this] { StartRowCommand(RowCommand::CancelLost); });
    for (unsigned id : {kCmdAddByController, kCmdAddByIssuer, kCmdAddRange})
        AddUpdate(id, [](CCmdUI& ui) { ui.Enable(1); });
    // These commands act on selected rows, so they need a selection; the adding commands above do
    // not.
    for (unsigned id : {kCmdDeleteCard, kCmdReportLost, kCmdCancelLost})
        AddUpdate(id, [this](CCmdUI& ui) { ui.Enable(SelectedCount() > 0 ? 1 : 0); });
}

CAcDockCardPane::~CAcDockCardPane()
{
    // The worker's functions use this pane, so the worker ends before anything they reach is
    // destroyed.
    EndWorker();
    m_issuer.reset();
}

QString CAcDockCardPane::ItemText(const CCardData& card) const
{
    return card_number::FormatCardNumber(quint64(card.CardNumber), card_number::CurrentCardFormat());
}

QStringList CAcDockCardPane::RowTexts(const CCardData& card) const
{
    return CardRowTexts(card, card_number::CurrentCardFormat());
}

bool CAcDockCardPane::PageHeader(const CCardData& card, int& current, int& total) const
{
    // The server sends the page position as a record with card number -1; any other record is a
    // real card.
    if (card.CardNumber != -1)
        return false;
    current = card.EmployeeID;
    total = card.AddNum;
    return true;
}

int CAcDockCardPane::ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row)
{
    CAcServer server(stop);
    // The callback's context is an untyped pointer, hence the cast; row only has to live until
    // CardList returns.
    return server.CardList(page, pageSize, CardKind::All, &ForwardRow<CCardData>, const_cast<RowFn*>(&row));
}

// Adds the record at the end, then moves its item to the top, so the newest card comes first.
// Returns the log text without writing it, which lets the callers log one card or a whole batch.
QString CAcDockCardPane::PutNewCardOnTop(const AddedCard& added)
{
    QTreeWidgetItem* item = AppendRecord(std::make_unique<CCardData>(added.card));
    // Shows the number as the adding run formatted it, replacing the text AppendRecord gave the
    // row.
    item->setText(0, added.numberText);
    Root()->takeChild(Root()->indexOfChild(item));
    Root()->insertChild(0, item);
    return Fmt(LangText(0, 3, 40), added.numberText, added.card.EmployeeName);
}

void CAcDockCardPane::InsertNewCard(const AddedCard& card)
{
    InsertLog(PutNewCardOnTop(card));
    RecountPager();
}

void CAcDockCardPane::InsertNewCards(const std::vector<AddedCard>& cards)
{
    // The log entries of a batch on one connection, in one transaction.
    CDataBase db;
    // The transaction begins only if the database opened. If either step fails, the cards still
    // enter the list, but no log entry is written for this batch.
    const bool logging = db.Open(QStringLiteral("Property2.mdb"), 1, GetDBType()) >= 0 && db.TransBegin() >= 0;
    for (const AddedCard& card : cards) {
        const QString entry = PutNewCardOnTop(card);
        if (logging)
            InsertLog(db, entry);
    }
    // A failed commit takes back the log entries of the whole batch; the rows stay in the list.
    if (logging && db.TransCommit() < 0)
        db.TransRollback();
    // Once for the batch, after all rows are in.
    RecountPager();
}

void CAcDockCardPane::AddByController()
{
    CAcDlgSelCtrl dialog(this);
    // An accepted dialog can still hold no controller, which shows as a negative id.
    if (dialog.exec() != QDialog::Accepted || dialog.SelectedCtrl() < 0)
        return;
    StartReadCards(dialog.SelectedCtrl());
}

void CAcDockCardPane::StartReadCards(int ctrlId)
{
    std::atomic<int>* stop = Slot().stopFlag();
    // Read once before the worker starts, so every card of the run is shown in the same format.
    const int format = card_number::CurrentCardFormat();
    StartSinkWorker([this, ctrlId, stop, format](StatusSink& sink) {
        sink.toTop();
        // The card is passed by reference to the other thread, so this call has to wait until the
        // row has been inserted.
        const auto added = [this](const AddedCard& card) { RunOnUiThread(this, [this, &card] { InsertNewCard(card); }); };
        const RowFn report = [&](const CCardData& r) {
            card_walks::onCardReadReport(r, format, sink, added);
            return 0;
        };
        CAcServer server(stop);
        const int result = server.CardRead(ctrlId, &ForwardRow<CCardData>, const_cast<RowFn*>(&report));
        // The closing line is made from the server's result, whether the read succeeded or failed.
        sink.line(card_walks::cardReadEndLine(result));
    });
}

void CAcDockCardPane::AddRange()
{
    CAcDlgAddCard dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    StartRange(dialog.Range());
}

void CAcDockCardPane::StartRange(CardRange range)
{
    std::atomic<int>* stop = Slot().stopFlag();
    const int format = card_number::CurrentCardFormat();
    StartSinkWorker([this, range, stop, format](StatusSink& sink) {
        CAcServer server(stop);
        // The walk gets two functions: the first adds a batch of cards on the server and fills
        // results, the second puts the added ones into the list on the user-interface thread.
        card_walks::runRangeAdd(
            range, format, *stop, sink,
            [&](std::vector<CCardData>& cards, std::vector<int>& results) { server.CardAddBatch(cards, results); },
            [this](const std::vector<AddedCard>& cards) { RunOnUiThread(this, [this, &cards] { InsertNewCards(cards); }); });
    });
}

void CAcDockCardPane::AddByIssuer()
{
    if (ExMessageBox(LangText(1, kCardSection, 42), MB_OKCANCEL | MB_ICONWARNING) != IDOK)
        return;
    StartIssuing();
}

void CAcDockCardPane::StartIssuing()
{
    std::atomic<int>* stop = Slot().stopFlag();
    // This worker adds no cards. It keeps the run alive, and with it the stop handling, until a
    // stop is asked for.
    const int started = StartSinkWorker([stop](StatusSink& sink) {
        sink.toTop();
        while (!StopAsked(*stop))
            std::this_thread::sleep_for(kIssuerWaitSlice);
    });
    // Without a running worker no filter is installed, so the keyboard stays with the windows.
    if (started < 0)
        return;
    m_issuer = std::make_unique<CardIssuerFilter>([this](quint64 typed, bool eight) { IssueCard(typed, eight); });
    if (!m_issuer->Install())
        ExMessageBox(LangText(1, kCardSection, 43), MB_ICONERROR);
}

// Takes one entry from the key filter. Outside an issuing run it is ignored; while the worker is
// held it is put aside for OnStop; after a stop it is only reported as dropped; otherwise the card
// is added at once on the calling thread.
void CAcDockCardPane::IssueCard(quint64 typed, bool eightDigits)
{
    if (!Issuing())
        return;
    if (Worker().Held()) {
        m_heldEntries.emplace_back(typed, eightDigits);
        return;
    }
    ReportSink sink = SiteSink();
    // The run is stopped (its worker not yet collected): the entry is not added, and said so.
    if (Slot().stopAsked()) {
        sink.line(card_walks::IssuedCardDroppedLine(typed, eightDigits, card_number::CurrentCardFormat()));
        return;
    }
    CAcServer server(Slot().stopFlag());
    card_walks::AddIssuedCard(
        typed, eightDigits, card_number::CurrentCardFormat(), sink, [&](CCardData& card) { return server.CardAdd(card); },
        [this](const AddedCard& card) { InsertNewCard(card); });
}

void CAcDockCardPane::OnStop()
{
    // Goes first, because IssueCard below checks the stop state that this call leaves behind.
    RecordPane::OnStop();
    // Empties the member before the replay, since IssueCard may append to it again while the loop
    // runs.
    const std::vector<std::pair<quint64, bool>> held = std::exchange(m_heldEntries, {});
    // OK drops what was typed under the question with the run, each with its line; Cancel adds it.
    for (const auto& [typed, eightDigits] : held)
        IssueCard(typed, eightDigits);
}

void CAcDockCardPane::OnWorkerDeleted()
{
    // Gives the digits and Enter back to the program's windows as soon as the run is over.
    m_issuer.reset();
    RecordPane::OnWorkerDeleted();
}

void CAcDockCardPane::StartRowCommand(RowCommand command)
{
    // Built here because it reads the selection; the worker's copy of the shared pointer keeps it
    // alive after this method returns.
    auto target = std::make_shared<RowTarget>(*this, command);
    std::atomic<int>* stop = Slot().stopFlag();
    StartSinkWorker([target, stop, command](StatusSink& sink) {
        sink.toTop();
        runCommandWalk(card_walks::RowCommandIds(command), *stop, sink, *target);
    });
}
