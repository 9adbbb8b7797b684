/*
 * Stateless rules that turn typed text and raw card-reader bytes into employee field values, and
 * answer two yes/no questions about validity dates and photos. Card text is trimmed to its leading
 * digits, then range-checked. A reader record is length-checked first, because the slot reads that
 * follow do no bounds checks.
 */
#include "access/personnel/employee/EmployeePageRules.h"

#include "access/personnel/card/CardNumber.h"

namespace employee_page {

namespace {

// Byte places of the reader's fields: [begin, end).
struct Slot {
    int begin;
    int end;
};
constexpr Slot kNameSlot{0, 56};
constexpr Slot kBirthSlot{56, 76};
constexpr Slot kAddressSlot{76, 148};
constexpr Slot kCodeSlot{148, 260};
constexpr Slot kGenderSlot{260, IdCardRecord::kSize};

QString FieldText(const QByteArray& bytes, Slot slot)
{
    QString text;
    for (int i = slot.begin; i + 1 < slot.end; i += 2) {
        // Each character is two bytes, low byte first; a zero character ends the text before the
        // slot does.
        const char16_t c = char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8));
        if (c == 0)
            break;
        text.append(QChar(c));
    }
    return text;
}

QDate BirthDate(const QString& digits)
{
    if (digits.size() != 8)
        return {};
    for (const QChar c : digits)
        if (!c.isDigit())
            return {};
    // "19900215" gives 15 February 1990; an impossible day such as "19900230" gives an invalid
    // QDate.
    return QDate(digits.left(4).toInt(), digits.mid(4, 2).toInt(), digits.right(2).toInt());
}

} // namespace

QString NormalizedCardText(const QString& text)
{
    const QString trimmed = text.trimmed();
    int end = 0;
    while (end < trimmed.size() && trimmed[end].isDigit())
        ++end;
    int start = 0;
    // Stopping one digit short keeps a lone zero: "000" becomes "0", "0012 x" becomes "12".
    while (start + 1 < end && trimmed[start] == u'0')
        ++start;
    return trimmed.mid(start, end - start);
}

int CardOfRowText(const QString& text, int cardFormat, qint64& card)
{
    card = -1;
    const QString normalized = NormalizedCardText(text);
    // Blank text succeeds with card left at -1, so callers must tell "no card" from a number by
    // card, not by the result.
    if (normalized.isEmpty())
        return text.trimmed().isEmpty() ? 0 : card_number::Error::NotNumber;
    bool ok = false;
    quint64 value = normalized.toULongLong(&ok);
    if (!ok)
        return card_number::Error::NotNumber;
    if (card_number::TypedAsFacility(cardFormat)) {
        const int r = card_number::FacilityToCard(value, value);
        if (r < 0)
            return r;
    }
    if (!card_number::IsValidCard(value))
        return card_number::Error::NotNumber;
    card = qint64(value);
    return 0;
}

bool ValidityAsks(const QDateTime& validDate, const QDateTime& now)
{
    // Borrowing the minutes and seconds of validDate makes the comparison hourly: valid until
    // 14:30 does not ask at 14:50, but does at 15:00.
    const QDateTime currentHour(now.date(), QTime(now.time().hour(), validDate.time().minute(), validDate.time().second()));
    return validDate < currentHour;
}

bool PhotoChanged(const QString& path, const QString& storedPath, bool newRecord)
{
    return newRecord || path.compare(storedPath, Qt::CaseInsensitive) != 0;
}

bool DecodeIdCardRecord(const QByteArray& bytes, IdCardRecord& record)
{
    if (bytes.size() != IdCardRecord::kSize)
        return false;
    record.name = FieldText(bytes, kNameSlot);
    record.birthday = BirthDate(FieldText(bytes, kBirthSlot));
    record.address = FieldText(bytes, kAddressSlot);
    record.code = FieldText(bytes, kCodeSlot);
    record.gender = FieldText(bytes, kGenderSlot) == QStringLiteral("1") ? 0 : 1;
    return true;
}

} // namespace employee_page
