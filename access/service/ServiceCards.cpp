// Cards: table Card, every card known to the system with its owner and state, and the enrolment
// of new cards at a controller's reader.
#include "access/service/ServiceCards.h"

#include "access/service/ControllerLink.h"
#include "access/service/DataService.h"
#include "access/service/ModifyFlag.h"
#include "access/service/PagedList.h"
#include "access/service/RecordIds.h"
#include "access/service/ServiceStop.h"
#include "access/service/Transaction.h"
#include "controller/ControllerData.h"
#include "core/db/DataBase.h"
#include "core/db/DbDate.h"

#include <QElapsedTimer>
#include <atomic>

namespace {

std::atomic<int> g_cardAddNum{0};

// The condition of a card kind over Card c (empty for all cards).
QString KindCondition(quint8 kind)
{
    switch (kind) {
    case CardKind::Owned: return QStringLiteral("c.EmployeeID IS NOT NULL");
    case CardKind::FreeValid: return QStringLiteral("c.EmployeeID IS NULL AND c.CardState = 0");
    case CardKind::FreeLost: return QStringLiteral("c.EmployeeID IS NULL AND c.CardState <> 0");
    default: return {};
    }
}

void CardListHeader(CCardData& header, const QueryPage& span)
{
    header = CCardData();
    header.EmployeeID = span.page;
    header.AddNum = span.pages;
}

void CardFromListRow(CDataBase& row, CCardData& card)
{
    card = CCardData();
    card.CardNumber = CardFromRow(row, QStringLiteral("CardHigh"), QStringLiteral("CardLow"));
    card.EmployeeID = row.IsNullField(QStringLiteral("EmployeeID")) ? -1 : row.GetField(QStringLiteral("EmployeeID")).toInt();
    card.EmployeeName = row.GetField(QStringLiteral("EmployeeName")).toString();
    card.CardState = quint8(row.GetField(QStringLiteral("CardState")).toInt());
    card.AddTime = ParseDbDate(row.GetField(QStringLiteral("AddTime")).toString());
    card.AddNum = row.GetField(QStringLiteral("AddNum")).toInt();
}

QVariantList CardKey(qint64 card) { return {CardLowWord(card), CardHighWord(card)}; }

// Card reading is started again when no card has come for this long: the controller leaves
// reading mode by itself.
constexpr qint64 kCardReadingRestartMs = 10000;
// The library's result when no card came within its wait: not reported.
constexpr int kNoCardReport = -106;

} // namespace

qint64 CardFromRow(CDataBase& db, const QString& highColumn, const QString& lowColumn)
{
    if (db.IsNullField(highColumn) || db.IsNullField(lowColumn))
        return kNoCardNumber;
    return CardFromWords(quint32(db.GetField(highColumn).toLongLong()), quint32(db.GetField(lowColumn).toLongLong()));
}

int TakeCardAddNum()
{
    return g_cardAddNum.fetch_add(1);
}

QString CardDisplayText(quint64 card, int cardFormat)
{
    if (cardFormat == 0)
        return QString::number(card);
    return QStringLiteral("%1 %2").arg(card >> 16, 3, 10, QLatin1Char('0')).arg(card & 0xFFFF, 5, 10, QLatin1Char('0'));
}

QString AutoOwnerName(quint64 card, const QDateTime& addedAt)
{
    return QString::number(card) + QStringLiteral("__") + addedAt.toString(QStringLiteral("yyyyMMddhhmmss"));
}

int CDataService::CardList(int page, int pageSize, quint8 kind, RecordCallback<CCardData> callback, void* context)
{
    CDataBase db(m_stop);
    const int result = OpenDatabase(db);
    if (result < 0)
        return result;
    const QString condition = KindCondition(kind);
    const QString where = condition.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition;
    // The kind of all cards and the free kinds keep cards without an owner: a left join.
    const QString tables = QStringLiteral("Card c")
                           + (kind == CardKind::Owned ? QStringLiteral(" JOIN") : QStringLiteral(" LEFT JOIN"))
                           + QStringLiteral(" Employee e ON e.EmployeeID = c.EmployeeID");
    // CardLow holds the low 32 bits as a signed number: ordered as the unsigned value it stands
    // for, which the card number index CardNumberIdx holds (keep the two alike).
    const QStringList keys{QStringLiteral("c.CardHigh"), QStringLiteral("c.CardLow & 4294967295"),
                           QStringLiteral("c.rowid")};
    PagedQuery query{QStringLiteral("SELECT COUNT(*) AS TotalNum FROM Card c") + where,
                     QStringLiteral("SELECT c.*, e.EmployeeName FROM ") + tables + where + QStringLiteral(" ORDER BY ")
                         + keys.join(QStringLiteral(", ")),
                     {}};
    PageSeek& seek = query.seek;
    seek.keys = keys;
    // Cards with an owner are those whose owner is there, as the rows join him.
    seek.keyTables = kind == CardKind::Owned ? tables : QStringLiteral("Card c");
    seek.columns = QStringLiteral("c.*, e.EmployeeName");
    seek.tables = tables;
    seek.where = seek.whereAfter = seek.whereBefore = condition;
    return ListPaged(db, query, page, pageSize, m_stop, PagedRecord<CCardData>{CardListHeader, CardFromListRow},
                     callback, context);
}

namespace {

// Marks the owner of a card that leaves him, so that the next download sends him without it.
int MarkCardOwner(CDataBase& db, int employeeId)
{
    const auto mark = ModifyFlagRule::CredentialsUnlessDeparted();
    int r = db.Excute(QStringLiteral("UPDATE Employee SET ") + mark.sql + QStringLiteral(" WHERE EmployeeID = ?"),
                      mark.params + QVariantList{employeeId});
    if (r >= 0)
        r = ModifyFlagRule::MarkFaceChanged(db, employeeId);
    return r;
}

// The owner of a stored card into owner (-1 when the card is free or not stored); the error.
int CardOwner(CDataBase& db, qint64 card, int& owner)
{
    owner = -1;
    const int r = db.Query(QStringLiteral("SELECT EmployeeID FROM Card WHERE CardLow = ? AND CardHigh = ?"), CardKey(card));
    if (r < 0)
        return r;
    if (db.HasData() && !db.IsNullField(0))
        owner = db.GetField(0).toInt();
    return 0;
}

// Marks the owner of a stored card (when it has one), then runs `statement` on the card (its
// values: CardLow, CardHigh).
const QString kLostStatement = QStringLiteral("UPDATE Card SET EmployeeID = NULL, CardState = 1 WHERE CardLow = ? AND CardHigh = ?");
const QString kValidStatement = QStringLiteral("UPDATE Card SET CardState = 0 WHERE CardLow = ? AND CardHigh = ?");

int ReleaseCard(CDataBase& db, qint64 card, const QString& statement)
{
    int owner = -1;
    int r = CardOwner(db, card, owner);
    if (r < 0)
        return r;
    r = owner >= 0 ? MarkCardOwner(db, owner) : 0;
    return r < 0 ? r : db.Excute(statement, CardKey(card));
}

} // namespace

int CDataService::CardDel(qint64 cardNumber)
{
    return CardChangeOne(CardChange::Delete, cardNumber);
}

int CDataService::CardSetLost(qint64 cardNumber)
{
    return CardChangeOne(CardChange::Lost, cardNumber);
}

int CDataService::CardCancelLost(qint64 cardNumber)
{
    return CardChangeOne(CardChange::Valid, cardNumber);
}

int CDataService::CardChangeOne(CardChange change, qint64 cardNumber)
{
    std::vector<int> results;
    return OneResult(CardChangeBatch(change, {cardNumber}, results, Always), results);
}

int CDataService::AddCardOn(CDataBase& db, CCardData& card, IdRange& ownerIds) const
{
    card.ErrorFlags = 0;
    int result = db.Query(QStringLiteral("SELECT CardState FROM Card WHERE CardLow = ? AND CardHigh = ?"),
                          CardKey(card.CardNumber));
    if (result < 0)
        return result;
    if (db.HasData()) {
        card.ErrorFlags |= InvalidField::CardExists;
        return ServiceError::InvalidFields;
    }
    const QDateTime now = QDateTime::currentDateTime();
    if (card.EmployeeID >= 0) {
        const int addNum = TakeCardAddNum();
        result = db.Excute(QStringLiteral("INSERT INTO Card (CardLow, CardHigh, EmployeeID, CardState, AddTime, AddNum) "
                                          "VALUES (?, ?, ?, 0, ?, ?)"),
                           CardKey(card.CardNumber) + QVariantList{card.EmployeeID, DbDateText(now), addNum});
        if (result >= 0) {
            card.AddTime = now;
            card.AddNum = addNum;
        }
        return result;
    }
    if (ownerIds.lo > ownerIds.hi)
        return ServiceError::IdRangeFull; // the batch took the last id
    CEmployeeData owner;
    owner.EmployeeName = AutoOwnerName(quint64(card.CardNumber), now);
    owner.CardNumber = card.CardNumber;
    int freeCard = 0;
    if ((result = ValidateEmployee(db, owner, true, freeCard)) < 0
        || (result = InsertEmployee(db, owner, freeCard != 0, QString(), ownerIds)) < 0)
        return result;
    ownerIds.lo = owner.EmployeeID + 1;
    card.EmployeeID = owner.EmployeeID;
    card.EmployeeName = owner.EmployeeName;
    card.AddTime = now;
    if (db.Query(QStringLiteral("SELECT AddNum FROM Card WHERE CardLow = ? AND CardHigh = ?"), CardKey(card.CardNumber)) >= 0
        && db.HasData())
        card.AddNum = db.GetField(0).toInt();
    return result;
}

int CDataService::CardAdd(CCardData& card)
{
    std::vector<CCardData> one{card};
    std::vector<int> results;
    const int batch = CardAddBatch(one, results);
    card = one.front();
    return results.empty() ? batch : results.front();
}

int CDataService::CardAddBatch(std::vector<CCardData>& cards, std::vector<int>& results)
{
    IdRange ownerIds = IdRanges::Employee;
    bool stopped = false;
    const auto goOn = [&] {
        // A stop ends the batch before the next card. With no owner id left each later card is
        // still tried: one that exists already is told as such.
        stopped = Stopped();
        return !stopped;
    };
    const int result = InBatch(int(cards.size()), goOn,
                               [&](CDataBase& db, int i) { return AddCardOn(db, cards[size_t(i)], ownerIds); }, results);
    return result < 0 ? result : (stopped ? ServiceError::Stopped : 0);
}

int CDataService::CardChangeBatch(CardChange change, const std::vector<qint64>& cards, std::vector<int>& results,
                                  const std::function<bool()>& goOn)
{
    return InBatch(int(cards.size()), goOn, [&](CDataBase& db, int i) {
        const qint64 card = cards[size_t(i)];
        switch (change) {
        case CardChange::Delete:
            return ReleaseCard(db, card, QStringLiteral("DELETE FROM Card WHERE CardLow = ? AND CardHigh = ?"));
        case CardChange::Lost:
            return ReleaseCard(db, card, kLostStatement);
        case CardChange::Valid:
            return db.Excute(kValidStatement, CardKey(card));
        }
        return DbError::Failed;
    }, results);
}

int CDataService::CardRead(int ctrlId, RecordCallback<CCardData> callback, void* context)
{
    CControllerData controller;
    {
        CDataBase db;
        int found = OpenDatabase(db);
        if (found >= 0)
            found = ReadController(db, ctrlId, controller);
        if (found <= 0)
            return found;
    }
    CCardData report;
    // A failure's code travels in AddNum; an added card keeps the batch number it was stored with.
    auto tell = [&](quint8 code, int error) {
        report.CardState = code;
        if (code != CardReadReport::Added)
            report.AddNum = error;
        if (callback)
            callback(context, report);
    };
    {
        // The handle carries the stop flag: a stop cuts the wait for a card short.
        OpenedController device;
        int r = device.Open(controller, m_stop);
        if (r >= 0 && (r = QV_CT_StopReadCard(device.Handle())) >= 0)
            r = QV_CT_StartReadCard(device.Handle());
        if (r < 0)
            return StoppedIfCancelled(r);
        report = CCardData();
        tell(CardReadReport::Started, 0);
        QElapsedTimer sinceGoodRead;
        sinceGoodRead.start();
        while (!StopRequested(m_stop)) {
            // Between two cards it waits while its worker's Stop question is up.
            WaitAtWorkerGate();
            if (StopRequested(m_stop))
                break;
            uint64_t number = 0;
            int result = QV_CT_ReadCard(device.Handle(), &number);
            // A wait the stop cut short is the end of reading, not a failed read.
            if (result < 0 && StopRequested(m_stop))
                break;
            report = CCardData();
            if (result < 0) {
                if (result != kNoCardReport)
                    tell(CardReadReport::ReadFailed, result);
            } else if (number < 1 || number > kLargestCardNumber) {
                sinceGoodRead.restart();
                report.CardNumber = qint64(number);
                tell(CardReadReport::OutOfRange, result);
            } else {
                sinceGoodRead.restart();
                report.CardNumber = qint64(number);
                result = CardAdd(report);
                tell(result < 0 ? CardReadReport::NotAdded : CardReadReport::Added, result);
            }
            if (result == ServiceError::Stopped)
                break;
            if (result < 0 && sinceGoodRead.elapsed() > kCardReadingRestartMs && QV_CT_StartReadCard(device.Handle()) >= 0)
                sinceGoodRead.restart();
        }
    }
    // That handle's stop flag is set now: the controller leaves reading mode through a handle
    // of its own, whose opening is the result.
    OpenedController again;
    const int opened = again.Open(controller, nullptr);
    if (opened >= 0)
        QV_CT_StopReadCard(again.Handle());
    return opened;
}
