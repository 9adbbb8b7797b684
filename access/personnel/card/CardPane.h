#pragma once

// The card site's pane: a paged list of every card with its owner, state and time of entry, from
// which the operator adds cards (read at a controller, typed by the desktop issuer, or a range),
// deletes them, and reports them lost or valid again. A paged list-control pane of the record
// frame, without a page; each row keeps its card as data, so no walk reads a shown text.

#include "access/personnel/card/CardIssuer.h"
#include "access/personnel/card/CardWalks.h"
#include "access/personnel/frame/RecordPane.h"
#include "access/service/AccessRecords.h"

#include <memory>
#include <utility>
#include <vector>

class CAcDockCardPane : public RecordPane<CCardData> {
public:
    static constexpr unsigned kCmdAddByController = 32787;
    static constexpr unsigned kCmdAddByIssuer = 32788;
    static constexpr unsigned kCmdAddRange = 32789;
    static constexpr unsigned kCmdDeleteCard = 32795;
    static constexpr unsigned kCmdReportLost = 32790;
    static constexpr unsigned kCmdCancelLost = 32791;
    static constexpr unsigned kHelpTopic = 1161;
    static constexpr unsigned kRowHelpTopic = 1162;

    CAcDockCardPane();
    ~CAcDockCardPane() override;

    QString ItemText(const CCardData& card) const override;
    QStringList RowTexts(const CCardData& card) const override;
    bool IsNew(const CCardData&) const override { return false; }
    bool PageHeader(const CCardData& card, int& current, int& total) const override;
    int ListRecords(std::atomic<int>* stop, int page, int pageSize, const RowFn& row) override;
    // Rows go by the card commands, not the frame's delete.
    int DeleteRecord(std::atomic<int>*, const CCardData&) override { return -1; }

    // What the commands start once their dialog or question was answered.
    void StartReadCards(int ctrlId);
    void StartRange(card_rules::CardRange range);
    // The issuing run: the issuer's keys are taken until the operator stops the pane.
    void StartIssuing();
    bool Issuing() const { return m_issuer && m_issuer->Installed(); }
    void StartRowCommand(card_walks::RowCommand command);

    // A new card's row at the top of the list and its log entry, both naming its number text.
    void InsertNewCard(const card_walks::AddedCard& card);
    // The cards of a range batch, each on top of the one before, with their log entries.
    void InsertNewCards(const std::vector<card_walks::AddedCard>& cards);

    // Stop: entries of the issuer typed while its question was up are added once the answer
    // lets the issuing run go on, and dropped when it stops it, each with its red line.
    void OnStop() override;

protected:
    void OnWorkerDeleted() override;

private:
    class RowTarget;
    void AddByController();
    void AddByIssuer();
    void AddRange();
    // Puts a new card's row at the top; its log entry.
    QString PutNewCardOnTop(const card_walks::AddedCard& card);
    // An entry of the issuer, added at once on this thread.
    void IssueCard(quint64 typed, bool eightDigits);

    std::unique_ptr<CardIssuerFilter> m_issuer;
    // Entries typed while the issuing run was held by its Stop question.
    std::vector<std::pair<quint64, bool>> m_heldEntries;
};
